// @vitest-environment node
import { describe, expect, it } from "vitest";
import { folder, request } from "./fixtures";
import { newRequestDraftIn, nameOrDefault } from "./newRequestDraft";
import { findCollectionId, indexTree, isInSubtree, visibleTreeRows, type TreeRow } from "./treeModel";

const label = (row: TreeRow) => `${"  ".repeat(row.depth)}${row.type === "folder" ? row.folder.id : row.request.id}`;

describe("building the tree", () => {
  const folders = [
    folder("b", null, { sort_order: 2000 }),
    folder("a", null, { sort_order: 1000 }),
    folder("a2", "a", { sort_order: 1000, created_at: 5 }),
    folder("a1", "a", { sort_order: 1000, created_at: 1 }),
  ];
  const requests = [request("r-a", "a", { sort_order: 1 }), request("r-a1", "a1"), request("loose", null)];

  it("lists collections then loose requests, and in a folder its folders before its requests, by sort order then creation", () => {
    const rows = visibleTreeRows(indexTree(folders, requests), { a: true, a1: true });
    expect(rows.map(label)).toEqual(["a", "  a1", "    r-a1", "  a2", "  r-a", "b", "loose"]);
  });

  it("shows no children of a closed folder", () => {
    expect(visibleTreeRows(indexTree(folders, requests), {}).map(label)).toEqual(["a", "b", "loose"]);
  });

  it("draws a guide for each level whose item has a later sibling", () => {
    const rows = visibleTreeRows(indexTree(folders, requests), { a: true, a1: true });
    const guides = Object.fromEntries(rows.map((row) => [label(row).trim(), row.guides]));
    expect(guides).toEqual({ a: [], a1: [true], "r-a1": [true, false], a2: [true], "r-a": [false], b: [], loose: [] });
  });

  it("renders stored parent loops without hanging; the looping folders are simply not reached", () => {
    const looping = [folder("root", null), folder("x", "y"), folder("y", "x"), folder("self", "self")];
    const rows = visibleTreeRows(indexTree(looping, [request("in-loop", "x")]), { root: true, x: true, y: true, self: true });
    expect(rows.map(label)).toEqual(["root"]);
  });
});

describe("walking up the folders", () => {
  const folders = [folder("api", null), folder("users", "api"), folder("admin", "users"), folder("orphan", "gone"), folder("x", "y"), folder("y", "x")];

  it.each([
    ["admin", "api"],
    ["api", "api"],
    ["orphan", null],
    ["x", null],
    ["missing", null],
  ])("finds the collection of %s: %s", (id, expected) => {
    expect(findCollectionId(id, folders)).toBe(expected);
  });

  it("tells whether a folder lies in another's subtree, also when links loop", () => {
    expect(isInSubtree("admin", "api", folders)).toBe(true);
    expect(isInSubtree("api", "admin", folders)).toBe(false);
    expect(isInSubtree("x", "y", folders)).toBe(true);
    expect(isInSubtree("orphan", "api", folders)).toBe(false);
  });
});

describe("a new request in a folder", () => {
  it("takes the deepest preset of the chain and inherits an auth set above", () => {
    const folders = [
      folder("api", null, { presets_json: '{"defaultMethod":"POST","baseUrl":" http://127.0.0.1:1/api "}', auth_type: "bearer" }),
      folder("users", "api", { presets_json: '{"defaultMethod":"PUT"}', auth_type: "inherit" }),
    ];
    const draft = newRequestDraftIn("users", folders);
    expect(draft).toMatchObject({ name: "New Request", collectionId: "users", method: "PUT", url: "http://127.0.0.1:1/api", auth: { type: "inherit" } });
  });

  it("keeps the plain defaults when the chain sets nothing, even with malformed columns or a loop", () => {
    const folders = [folder("x", "y", { presets_json: "{not json", auth_json: "[]", auth_type: "none" }), folder("y", "x")];
    expect(newRequestDraftIn("x", folders)).toMatchObject({ method: "GET", url: "", auth: { type: "none" } });
  });

  it("falls back to the default name for a blank one", () => {
    expect(nameOrDefault("   ", "New Collection")).toBe("New Collection");
    expect(nameOrDefault("  Shop ", "New Collection")).toBe("Shop");
  });
});
