// @vitest-environment node
import { describe, expect, it } from "vitest";
import { JsonTreeRows, toContentTop, toScrollTop, treeScroll, type JsonKey, type JsonTreeRow } from "./jsonTreeRows";
import { jsonAccessPath } from "./responseFormat";

const describeRow = (row: JsonTreeRow) => `${row.kind} ${jsonAccessPath(row.keys)}`;
const allRows = (tree: JsonTreeRows) => tree.rows(0, Number.POSITIVE_INFINITY).map(describeRow);

// A plain recursive flatten to check the windowed one against; `toggled` holds
// the access paths whose fold state differs from the default.
function flatten(value: unknown, toggled: ReadonlySet<string>, keys: JsonKey[] = []): string[] {
  const path = jsonAccessPath(keys);
  if (typeof value !== "object" || value === null || Object.keys(value).length === 0) return [`value ${path}`];
  if (keys.length < 3 === toggled.has(path)) return [`collapsed ${path}`];
  const children = Array.isArray(value) ? value.map((child, index) => [index, child] as const) : Object.entries(value);
  return [`open ${path}`, ...children.flatMap(([key, child]) => flatten(child, toggled, [...keys, key])), `close ${path}`];
}

// The shape of a large API listing.
const listing = (count: number) => ({
  marker: true,
  items: Array.from({ length: count }, (_, index) => ({
    id: index,
    name: `item ${index}`,
    active: index % 2 === 0,
    score: index + 0.5,
    tags: index % 7 === 0 ? [] : ["a", "b", String(index)],
    owner: { id: index, email: `user${index}@example.test` },
  })),
});

describe("the rows of a JSON tree", () => {
  it("opens the root and the next two levels and folds deeper containers", () => {
    const tree = new JsonTreeRows({ a: { b: { c: { d: 1 } }, e: [] }, f: [1, [2, [3]]] });
    expect(allRows(tree)).toEqual([
      "open data",
      "open data.a",
      "open data.a.b",
      "collapsed data.a.b.c",
      "close data.a.b",
      "value data.a.e",
      "close data.a",
      "open data.f",
      "value data.f[0]",
      "open data.f[1]",
      "value data.f[1][0]",
      "collapsed data.f[1][1]",
      "close data.f[1]",
      "close data.f",
      "close data",
    ]);
    expect(tree.rowCount).toBe(15);
  });

  it("gives empty containers and scalars inside arrays one row each, with index keys", () => {
    const tree = new JsonTreeRows([1, "two", null, false, {}, [], { k: "v" }]);
    const rows = tree.rows(0, 100);
    expect(rows.map(describeRow)).toEqual([
      "open data",
      "value data[0]",
      "value data[1]",
      "value data[2]",
      "value data[3]",
      "value data[4]",
      "value data[5]",
      "open data[6]",
      "value data[6].k",
      "close data[6]",
      "close data",
    ]);
    expect(rows.slice(1, 5).map((row) => row.value)).toEqual([1, "two", null, false]);
    expect(rows[1].keys).toEqual([0]);
  });

  it.each([
    { why: "an empty object", value: {} },
    { why: "an empty array", value: [] },
  ])("shows $why as a single row that does not fold", ({ value }) => {
    const tree = new JsonTreeRows(value);
    expect(allRows(tree)).toEqual(["value data"]);
    tree.toggle([]);
    expect(tree.rowCount).toBe(1);
    expect(tree.isOpenAt([])).toBe(false);
  });

  it("folds and opens nodes on toggle, keeping the state of nodes inside a folded one", () => {
    const value = { a: { b: { c: { d: 1 } } }, z: 0 };
    const tree = new JsonTreeRows(value);
    expect(tree.rowCount).toBe(8);

    tree.toggle(["a", "b", "c"]);
    expect(tree.isOpenAt(["a", "b", "c"])).toBe(true);
    expect(allRows(tree)).toEqual(flatten(value, new Set(["data.a.b.c"])));
    expect(tree.rowCount).toBe(10);

    tree.toggle(["a"]);
    expect(allRows(tree)).toEqual(["open data", "collapsed data.a", "value data.z", "close data"]);

    tree.toggle(["a"]);
    expect(allRows(tree)).toContain("value data.a.b.c.d");
    expect(tree.rowCount).toBe(10);
  });

  it.each([
    { why: "a scalar", keys: ["z"] },
    { why: "a key that is not there", keys: ["nope", "deeper"] },
    { why: "an index past the end", keys: ["list", 5] },
    { why: "an empty container", keys: ["list", 0] },
  ])("leaves the tree unchanged when toggling $why", ({ keys }) => {
    const tree = new JsonTreeRows({ z: 0, list: [{}] });
    const before = allRows(tree);
    tree.toggle(keys);
    expect(allRows(tree)).toEqual(before);
  });

  it("treats keys such as __proto__ and digit strings as ordinary own keys", () => {
    const value = JSON.parse('{"__proto__": {"x": {"y": {"z": 1}}}, "2": [1]}') as object;
    const tree = new JsonTreeRows(value);
    expect(allRows(tree)).toEqual(flatten(value, new Set()));
    tree.toggle(["__proto__", "x", "y"]);
    expect(allRows(tree)).toContain("value data.__proto__.x.y.z");
  });
});

describe("rows from the middle of a large tree", () => {
  it("match the same slice of a full flatten, before and after toggles deep inside", () => {
    const value = listing(3000);
    const tree = new JsonTreeRows(value);
    const toggled = new Set<string>();
    // Indices around the start, inside items, around item boundaries and at the end.
    const check = () => {
      const full = flatten(value, toggled);
      expect(tree.rowCount).toBe(full.length);
      for (const start of [0, 1, 2, 3, 9, 10, 11, 4321, 12_000, full.length - 30, full.length - 3, full.length - 1]) {
        expect(tree.rows(start, 25).map(describeRow), `from row ${start}`).toEqual(full.slice(start, start + 25));
      }
      expect(tree.rows(full.length, 25)).toEqual([]);
    };
    check();
    // The offset table of items exists now; toggles below it must refresh it.
    for (const keys of [["items", 1500, "owner"], ["items", 40], ["items", 2999, "tags"], ["items", 40]] as JsonKey[][]) {
      tree.toggle(keys);
      const path = jsonAccessPath(keys);
      if (toggled.has(path)) toggled.delete(path);
      else toggled.add(path);
      check();
    }
  });

  it("counts a listing of 70,000 objects as eight rows each plus the frame", () => {
    const tree = new JsonTreeRows(listing(70_000));
    expect(tree.rowCount).toBe(1 + 1 + (1 + 70_000 * 8 + 1) + 1);
    expect(tree.rows(tree.rowCount - 3, 10).map(describeRow)).toEqual(["close data.items[69999]", "close data.items", "close data"]);
  });
});

describe("the scroll geometry", () => {
  it("maps scroll positions one to one while the content fits under the cap", () => {
    const scroll = treeScroll(100, 18, 8, 300, 1_000_000);
    expect(scroll.spacerHeight).toBe(100 * 18 + 16);
    expect(toContentTop(scroll, 250)).toBe(250);
    expect(toScrollTop(scroll, 250)).toBe(250);
    expect(toContentTop(scroll, 1_000_000)).toBe(scroll.spacerHeight - 300);
  });

  it("scales a capped spacer so its ends reach the content's ends", () => {
    const scroll = treeScroll(1_000_000, 18, 8, 600, 8_000_000);
    expect(scroll.spacerHeight).toBe(8_000_000);
    const last = 8_000_000 - 600;
    expect(toContentTop(scroll, 0)).toBe(0);
    expect(toContentTop(scroll, last)).toBe(scroll.contentHeight - 600);
    expect(toScrollTop(scroll, toContentTop(scroll, 1234.5))).toBeCloseTo(1234.5, 6);
  });

  it("pins everything to the top when the content is shorter than the viewport", () => {
    const scroll = treeScroll(3, 18, 8, 600, 8_000_000);
    expect(toContentTop(scroll, 50)).toBe(0);
    expect(toScrollTop(scroll, 50)).toBe(0);
  });
});
