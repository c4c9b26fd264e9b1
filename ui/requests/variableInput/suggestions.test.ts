// @vitest-environment node
import { describe, expect, it } from "vitest";
import { listDynamicVariableNames, type VariableInfo } from "../variables";
import { findOpenReference, insertVariableReference, splitVariableSegments } from "./references";
import { placeSuggestionList } from "./placement";
import { collectVariableSuggestions, DYNAMIC_VARIABLE_CATALOG, rankVariableSuggestions, scoreVariableMatch, shortenDetail } from "./suggestions";

const info = (entries: Record<string, [string, "global" | "collection"]>): Record<string, VariableInfo> =>
  Object.fromEntries(Object.entries(entries).map(([name, [value, scope]]) => [name, { value, scope }]));

describe("the suggestion catalog", () => {
  it("lists environment names, then folder names, then dynamic variables, each group alphabetical", () => {
    const catalog = collectVariableSuggestions(
      info({ token: ["abc", "collection"], baseUrl: ["http://127.0.0.1", "global"] }),
      { zeta: "1", alpha: "2" },
    );
    const dynamicNames = [...listDynamicVariableNames()].sort(new Intl.Collator().compare);
    expect(catalog.map((entry) => entry.name)).toEqual(["baseUrl", "token", "alpha", "zeta", ...dynamicNames]);
    expect(catalog[0]).toEqual({ id: "env:global:baseUrl", name: "baseUrl", kind: "environment", detail: "http://127.0.0.1", sourceLabel: "global" });
    expect(catalog[2]).toMatchObject({ id: "folder:alpha", kind: "folder", sourceLabel: "folder" });
    expect(catalog.find((entry) => entry.name === "$uuid")).toMatchObject({ id: "dynamic:$uuid", detail: "Random UUID", sourceLabel: "dynamic" });
    expect(Object.keys(DYNAMIC_VARIABLE_CATALOG).sort()).toEqual([...listDynamicVariableNames()].sort());
  });

  it("keeps one entry per name regardless of letter case, the environment's first, and skips empty names", () => {
    const catalog = collectVariableSuggestions(info({ Host: ["env", "collection"], "": ["x", "global"] }), { host: "folder", "": "y", $UUID: "mine" });
    expect(catalog.filter((entry) => entry.name.toLowerCase() === "host")).toEqual([expect.objectContaining({ name: "Host", kind: "environment" })]);
    expect(catalog.filter((entry) => entry.name.toLowerCase() === "$uuid")).toEqual([expect.objectContaining({ kind: "folder", detail: "mine" })]);
    expect(catalog.some((entry) => entry.name === "")).toBe(false);
  });

  it.each([
    ["  a\n\tb   c ", "a b c"],
    ["x".repeat(48), "x".repeat(48)],
    ["x".repeat(49), `${"x".repeat(47)}…`],
  ])("shortens the detail %j to %j", (text, expected) => {
    expect(shortenDetail(text)).toBe(expected);
  });
});

describe("ranking suggestions", () => {
  const catalog = collectVariableSuggestions(
    info({ userId: ["1", "collection"], USER: ["admin", "global"], apiKey: ["k", "global"] }),
    { userName: "jo", username2: "x" },
  );
  const names = (query: string, limit?: number) => rankVariableSuggestions(catalog, query, limit).map((entry) => entry.name);

  it.each([
    ["USER", "user", 100],
    ["userId", "user", 80],
    ["myuser", "USER", 50],
    ["host", "user", 0],
  ])("scores %s against %s as %d", (name, query, score) => {
    expect(scoreVariableMatch(name, query)).toBe(score);
  });

  it("puts a name equal to the query in another case first, and lists environment before folder on a prefix tie", () => {
    expect(names("user")).toEqual(["USER", "userId", "userName", "username2"]);
  });

  it("drops entries that do not contain the query and trims the query", () => {
    expect(names("  key ")).toEqual(["apiKey"]);
    expect(names("nothing-like-this")).toEqual([]);
  });

  it("lists everything named before the dynamic variables for an empty query, cut to the limit", () => {
    const all = names("");
    expect(all.slice(0, 5)).toEqual(["apiKey", "USER", "userId", "userName", "username2"]);
    expect(all.slice(5).every((name) => name.startsWith("$"))).toBe(true);
    expect(names("", 3)).toHaveLength(3);
    expect(names("random", 4)).toHaveLength(4);
  });
});

describe("the reference being typed", () => {
  it.each([
    ["{{", 2, { openStart: 0, queryStart: 2, query: "", caret: 2, replaceEnd: 2 }],
    ["http://{{ba", 11, { openStart: 7, queryStart: 9, query: "ba", caret: 11, replaceEnd: 11 }],
    ["{{a}} {{b", 9, { openStart: 6, queryStart: 8, query: "b", caret: 9, replaceEnd: 9 }],
    ["{{ba}}/x", 4, { openStart: 0, queryStart: 2, query: "ba", caret: 4, replaceEnd: 6 }],
  ])("finds the open reference in %j at %d", (text, caret, expected) => {
    expect(findOpenReference(text, caret)).toEqual(expected);
  });

  it.each([
    ["a line break after the braces", "{{a\nb", 5],
    ["an opening brace after the braces", "{{a{b", 5],
    ["a closed reference before the caret", "{{a}}b", 6],
    ["no braces", "plain", 3],
    ["a caret past the end", "{{a", 4],
    ["a negative caret", "{{a", -1],
  ])("finds none with %s", (_case, text, caret) => {
    expect(findOpenReference(text, caret)).toBeNull();
  });

  it("consumes closing braces that follow the caret instead of doubling them", () => {
    const text = "{{ba}}/users";
    const reference = findOpenReference(text, 4)!;
    expect(insertVariableReference(text, reference, { name: "baseUrl" })).toEqual({ text: "{{baseUrl}}/users", caret: 11 });
    const open = "x {{b y";
    expect(insertVariableReference(open, findOpenReference(open, 5)!, { name: "$uuid" })).toEqual({ text: "x {{$uuid}} y", caret: 11 });
  });

  it("splits a value into text and reference segments with trimmed names", () => {
    expect(splitVariableSegments("{{ host }}/a/{{id}}{{}}")).toEqual([
      { type: "variable", text: "{{ host }}", name: "host", start: 0, end: 10 },
      { type: "text", text: "/a/", start: 10, end: 13 },
      { type: "variable", text: "{{id}}", name: "id", start: 13, end: 19 },
      { type: "text", text: "{{}}", start: 19, end: 23 },
    ]);
    expect(splitVariableSegments("{{a{{b}}}}").filter((segment) => segment.type === "variable").map((segment) => segment.name)).toEqual(["b"]);
  });
});

describe("placing the suggestion list", () => {
  it.each([
    ["below a narrow input, widened to 280", { top: 100, bottom: 136, left: 50, width: 100 }, { top: 140, left: 50, width: 280 }],
    ["below a wide input, narrowed to 420", { top: 100, bottom: 136, left: 50, width: 900 }, { top: 140, left: 50, width: 420 }],
    ["pulled in from the right edge", { top: 100, bottom: 136, left: 900, width: 300 }, { top: 140, left: 692, width: 300 }],
    ["above an input near the bottom", { top: 600, bottom: 636, left: 0, width: 300 }, { top: 340, left: 8, width: 300 }],
    ["at the top margin when neither fits", { top: 100, bottom: 500, left: 20, width: 300 }, { top: 8, left: 20, width: 300 }],
  ])("opens %s", (_case, rect, expected) => {
    expect(placeSuggestionList(rect, 1000, 700)).toEqual(expected);
  });
});
