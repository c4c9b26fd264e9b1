/// <reference types="node" />
// The tree copied through the runtime's own cursor functions against the one
// copied through the library's cursor object, on every fixture source: the
// fast walk leans on how the runtime keeps a cursor, which a new version of
// the library could change.
import { readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { Language, Parser } from "web-tree-sitter";
import { beforeAll, describe, expect, it } from "vitest";
import { cursorFunctionsOf, directCursorWalk } from "./concreteTree";
import type { CursorFunctions } from "./concreteTree";
import { toPythonAst } from "./syntax";
import { PYTHON_FIXTURES as FIXTURES, grammarFromDisk, pythonFixtureFiles } from "./testing";


let parser: Parser;
let functions: CursorFunctions | undefined;

beforeAll(async () => {
  const { runtime, grammar } = grammarFromDisk();
  const module = { wasmBinary: runtime };
  await Parser.init(module);
  functions = cursorFunctionsOf(module);
  parser = new Parser();
  parser.setLanguage(await Language.load(grammar));
});

describe("the copy of a concrete tree", () => {
  it("finds the runtime's cursor functions in the module it was started with", () => {
    expect(functions).toBeDefined();
    expect(cursorFunctionsOf({ wasmBinary: new Uint8Array() })).toBeUndefined();
  });

  it.each(pythonFixtureFiles().map((path) => [relative(FIXTURES, path), path]))("is the same through either cursor for %s", (_name, path) => {
    const source = readFileSync(path, "utf8");
    const direct = toPythonAst(parser, source, (tree) => directCursorWalk(tree, functions!));
    expect(direct).toBeDefined();
    expect(direct).toEqual(toPythonAst(parser, source));
  });

  it("leaves the parser sound after many copies, deep ones included", () => {
    const deep = readFileSync(join(FIXTURES, "syntax/deep_nesting.py"), "utf8");
    for (let round = 0; round < 200; round++) toPythonAst(parser, deep, (tree) => directCursorWalk(tree, functions!));
    expect(toPythonAst(parser, "x = 1\n", (tree) => directCursorWalk(tree, functions!))).toMatchObject({ _type: "Module", body: [{ _type: "Assign" }] });
  });
});
