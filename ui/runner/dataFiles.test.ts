// @vitest-environment node
import { describe, expect, it } from "vitest";
import { iterationRows, parseCsvLine, parseCsvRows, parseDataFile, parseJsonRows } from "./dataFiles";

const plain = (rows: Array<Record<string, unknown>>) => rows.map((row) => ({ ...row }));

describe("CSV data files", () => {
  it("reads a file with a byte order mark, CRLF ends, blank lines, quoted commas and quotes, and a short line", () => {
    const text = '\uFEFFuser,note,age\r\n\r\nann," hi, ""there"" ",30\r\n   \r\nbob\r\n';
    expect(plain(parseCsvRows(text))).toEqual([
      { user: "ann", note: 'hi, "there"', age: "30" },
      { user: "bob", note: "", age: "" },
    ]);
  });

  it.each([
    { name: "a line feed", text: 'id,note\n1,"first line\nsecond line"\n2,plain\n', note: "first line\nsecond line" },
    { name: "a carriage return and line feed", text: 'id,note\r\n1,"first line\r\n\r\nlast, ""quoted"""\r\n2,plain\r\n', note: 'first line\r\n\r\nlast, "quoted"' },
  ])("keeps a quoted field holding $name as one field of one row", ({ text, note }) => {
    expect(plain(parseCsvRows(text))).toEqual([
      { id: "1", note },
      { id: "2", note: "plain" },
    ]);
  });

  it("reads the lines after a quote that never closes as rows of their own", () => {
    expect(plain(parseCsvRows('a,b\n1,2\n"3,4\n5,6\n'))).toEqual([
      { a: "1", b: "2" },
      { a: "3,4", b: "" },
      { a: "5", b: "6" },
    ]);
  });

  it.each([
    { name: "a header alone", text: "a,b\n" },
    { name: "an empty file", text: "" },
    { name: "only blank lines", text: "\n  \r\n\t\n" },
  ])("gives no rows for $name", ({ text }) => {
    expect(parseCsvRows(text)).toEqual([]);
  });

  it("ignores extra fields and nameless columns, and a repeated name keeps the later column", () => {
    expect(plain(parseCsvRows("a,,a\n1,2,3,4"))).toEqual([{ a: "3" }]);
  });

  it("keeps columns named after Object's own members as data", () => {
    const [row] = parseCsvRows("__proto__,constructor\npolluted,x");
    expect(Object.getPrototypeOf(row)).toBeNull();
    expect(Object.keys(row)).toEqual(["__proto__", "constructor"]);
    expect(row["__proto__"]).toBe("polluted");
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it.each([
    { line: 'a,"b,c",d', fields: ["a", "b,c", "d"] },
    { line: '"say ""hi"""', fields: ['say "hi"'] },
    { line: "  a  ,  b  ", fields: ["a", "b"] },
    { line: 'x"y"z', fields: ["xyz"] },
    { line: "a,", fields: ["a", ""] },
  ])("splits $line", ({ line, fields }) => {
    expect(parseCsvLine(line)).toEqual(fields);
  });
});

describe("JSON data files", () => {
  it.each([
    { name: "an object, not a list", text: '{"a":1}', error: "JSON data file must be an array of objects" },
    { name: "a list whose third element is a number", text: '[{"a":1},{"a":2},3]', error: "JSON data row 2 must be an object" },
    { name: "a list holding null", text: "[null]", error: "JSON data row 0 must be an object" },
    { name: "a list holding a list", text: "[{},[]]", error: "JSON data row 1 must be an object" },
  ])("refuses $name", ({ text, error }) => {
    expect(parseJsonRows(text)).toEqual({ ok: false, error });
  });

  it("passes on the JSON reader's own message for a syntax error", () => {
    let message = "";
    try {
      JSON.parse("[{");
    } catch (error) {
      message = (error as Error).message;
    }
    expect(parseJsonRows("[{")).toEqual({ ok: false, error: message });
  });

  it("keeps each row's own value types, and a __proto__ key as data", () => {
    const result = parseJsonRows('[{"n":1,"ok":true,"list":[1],"__proto__":{"polluted":1}}]');
    if (!result.ok) throw new Error(result.error);
    expect(result.rows[0].n).toBe(1);
    expect(result.rows[0].list).toEqual([1]);
    expect(Object.keys(result.rows[0])).toContain("__proto__");
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it.each([
    { fileName: "data.txt", text: '[{"a":"json"}]', rows: [{ a: "json" }], why: "any other name is tried as JSON first" },
    { fileName: "data.txt", text: "a\ncsv", rows: [{ a: "csv" }], why: "and read as CSV when that fails" },
    { fileName: "DATA.CSV", text: '[{"a":1}]', rows: [], why: "a .csv name is read as CSV whatever it holds: one line, no rows" },
  ])("reads $fileName: $why", ({ fileName, text, rows }) => {
    const result = parseDataFile(text, fileName);
    expect(result.ok && plain(result.rows)).toEqual(rows);
  });

  it("fails a .json name that holds CSV with the JSON reader's message", () => {
    expect(parseDataFile("a\n1", "rows.JSON").ok).toBe(false);
  });
});

describe("iteration rows", () => {
  const rows = [{ r: 1 }, { r: 2 }, { r: 3 }];
  it.each([
    { iterations: 2, data: rows, expected: [{ r: 1 }, { r: 2 }] },
    { iterations: 5, data: rows, expected: rows },
    { iterations: 0, data: rows, expected: rows },
    { iterations: undefined, data: rows, expected: rows },
    { iterations: 3, data: undefined, expected: [{}, {}, {}] },
    { iterations: 2, data: [], expected: [{}, {}] },
    { iterations: 0, data: undefined, expected: [{}] },
  ])("gives $expected.length rows for $iterations iterations over $data.length rows", ({ iterations, data, expected }) => {
    expect(plain(iterationRows(iterations, data))).toEqual(expected);
  });
});
