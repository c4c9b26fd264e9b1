// @vitest-environment node
import { describe, expect, it } from "vitest";
import { evaluateJsonPath } from "./index";

const body = JSON.stringify({
  data: { token: "abc", count: 3, ok: true, none: null, nested: { list: [[10, 11], [20, 21]] } },
  items: [{ id: 1, name: "one" }, { id: 2, name: "two" }],
  "a.b": "dotted",
  "": "empty key",
});

describe("evaluateJsonPath", () => {
  it.each([
    { expr: "$.items[1].id", expected: "2", why: "an indexed element's member as compact JSON" },
    { expr: "$.items.0.name", expected: "one", why: "a digit segment as an index" },
    { expr: "  $.data.token  ", expected: "abc", why: "a string unchanged, after trimming the expression" },
    { expr: "data.token", expected: "abc", why: "a path without the root marker" },
    { expr: "$data.token", expected: "abc", why: "a dollar directly followed by a name" },
    { expr: "$.items", expected: '[{"id":1,"name":"one"},{"id":2,"name":"two"}]', why: "a whole list as compact JSON" },
    { expr: "$.data.nested", expected: '{"list":[[10,11],[20,21]]}', why: "a whole object as compact JSON" },
    { expr: "$.data.nested.list[1][0]", expected: "20", why: "several indices on one segment" },
    { expr: "$.data.count", expected: "3", why: "a number" },
    { expr: "$.data.ok", expected: "true", why: "a boolean" },
    { expr: "$", expected: JSON.stringify(JSON.parse(body)), why: "the whole document for the bare root" },
    { expr: "$.items..id", expected: undefined, why: "an empty segment as the empty property name (absent on a list)" },
    { expr: "$.a.b", expected: undefined, why: "dots always split" },
    { expr: "$.items[5].id", expected: undefined, why: "an index past the end" },
    { expr: "$.data.missing", expected: undefined, why: "a missing member" },
    { expr: "$.data.none", expected: undefined, why: "a JSON null" },
    { expr: "$.data.none.deeper", expected: undefined, why: "a path through null" },
    { expr: "$.data.token.length", expected: undefined, why: "a member of a string" },
    { expr: "$.items.length", expected: undefined, why: "the length of a list, which is no member of the document" },
    { expr: "$.data.constructor", expected: undefined, why: "an inherited member of an object" },
    { expr: "$.data.0", expected: undefined, why: "a digit segment on an object" },
    { expr: "   ", expected: undefined, why: "a blank expression" },
  ])("$expr gives $expected: $why", ({ expr, expected }) => {
    expect(evaluateJsonPath(body, expr)).toBe(expected);
  });

  it.each([
    { body: "not json", expr: "$.a", expected: undefined },
    { body: "", expr: "$", expected: undefined },
    { body: '"just text"', expr: "$", expected: "just text" },
    { body: "[1,2]", expr: "$.1", expected: "2" },
    // A bracket directly after the dollar is a property name, which a list does not have.
    { body: "[1,2]", expr: "$[0]", expected: undefined },
    { body: '{"[0]":"x"}', expr: "$.[0]", expected: "x" },
    { body: '{"0":"x"}', expr: "$.0", expected: undefined },
  ])("on the body $body, $expr gives $expected", ({ body: text, expr, expected }) => {
    expect(evaluateJsonPath(text, expr)).toBe(expected);
  });
});
