// @vitest-environment node
/// <reference types="node" />
// Our tree against Debian python3's own ast.parse, on the kinds and fields the
// scanners read, for every fixture source; kinds they do not read are
// flattened into the nodes below them on both sides.
import { execFileSync } from "node:child_process";
import { join, relative } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { PY_FIELDS, loadPythonParser, parsePythonFile } from "./index";
import type { PyNode } from "./index";
import { PYTHON_FIXTURES as FIXTURES, pythonFixtureFiles, useGrammarFromDisk } from "./testing";


const USED: Record<string, string[]> = {
  Module: ["body"],
  FunctionDef: ["name", "args", "body", "decorator_list"],
  AsyncFunctionDef: ["name", "args", "body", "decorator_list"],
  ClassDef: ["name", "bases", "body"],
  Assign: ["targets", "value"],
  AnnAssign: ["target", "annotation", "value"],
  Expr: ["value"],
  Call: ["func", "args", "keywords"],
  Attribute: ["value", "attr"],
  Name: ["id"],
  Constant: ["value"],
  JoinedStr: ["values"],
  FormattedValue: ["value"],
  List: ["elts"],
  Tuple: ["elts"],
  Dict: ["keys", "values"],
  Subscript: ["value", "slice"],
  BinOp: ["left", "op", "right"],
  UnaryOp: ["op", "operand"],
  arguments: ["args", "defaults"],
  arg: ["arg", "annotation"],
  keyword: ["arg", "value"],
};

const isNode = (value: unknown): value is PyNode => typeof value === "object" && value !== null && typeof (value as PyNode)._type === "string";
// Operator nodes (Add, USub, …) have no fields of their own.
const isOperator = (node: PyNode) => !(node._type in PY_FIELDS);

function flatten(node: PyNode): unknown[] {
  const found: unknown[] = [];
  for (const field of PY_FIELDS[node._type] ?? []) {
    const value = node[field];
    for (const child of Array.isArray(value) ? value : [value]) {
      if (!isNode(child) || isOperator(child)) continue;
      if (child._type in USED) found.push(project(child));
      else found.push(...flatten(child));
    }
  }
  return found;
}

function valueOf(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(valueOf);
  if (isNode(value)) return isOperator(value) ? value._type : project(value);
  return value ?? null;
}

function project(node: PyNode): unknown {
  const fields = USED[node._type];
  if (!fields) return { _type: "*", inner: flatten(node) };
  const out: Record<string, unknown> = { _type: node._type };
  if (typeof node.lineno === "number") out.lineno = node.lineno;
  if (typeof node.col_offset === "number") out.col_offset = node.col_offset;
  for (const field of fields) out[field] = valueOf(node[field]);
  return out;
}

beforeAll(async () => {
  useGrammarFromDisk();
  await loadPythonParser();
});

const files = pythonFixtureFiles();
const reference = JSON.parse(
  execFileSync("/usr/bin/python3", ["-B", join(FIXTURES, "dump_ast.py"), ...files], { encoding: "utf8", env: { PATH: "/usr/bin:/bin" } }),
) as Record<string, unknown>;

describe("the Python syntax tree", () => {
  it.each(files.map((path) => [relative(FIXTURES, path), path]))("matches ast.parse on %s", (_name, path) => {
    const source = execFileSync("cat", [path], { encoding: "utf8" });
    expect(project(parsePythonFile(source, path).ast)).toEqual(reference[path]);
  });

  // Python 3 rejects each of these; the tree is then an empty module, as for any failure.
  it.each([
    ["an unclosed call", "app.route('/x'\ndef f(): pass\n"],
    ["a Python 2 print statement", "print 'hello'\n"],
    ["a stray indent", "x = 1\n    y = 2\n"],
    ["a missing colon", "def f()\n    return 1\n"],
  ])("gives an empty module for %s", (_name, source) => {
    expect(parsePythonFile(source, `/broken/${_name}.py`).ast).toEqual({ _type: "Module", body: [] });
  });
});
