import { Language, Parser } from "web-tree-sitter";
import type { Tree } from "web-tree-sitter";
import { dedupeEndpoints } from "../core";
import runtimeUrl from "web-tree-sitter/tree-sitter.wasm?url";
import grammarUrl from "tree-sitter-python/tree-sitter-python.wasm?url";
import { anglePlaceholders, namedGroups, replacePlaceholders } from "./placeholders";
import { cursorFunctionsOf, directCursorWalk } from "./concreteTree";
import type { CursorWalk } from "./concreteTree";
import { toPythonAst } from "./syntax";
import type { PyNode } from "./syntax";
import { PY_FIELDS } from "./syntax";

export type { PyNode } from "./syntax";

export interface ParsedPythonFile {
  ast: PyNode;
  source: string;
  filePath: string;
}

/** The two WebAssembly modules the parser needs: tree-sitter's runtime and the Python grammar. */
export interface GrammarBinaries {
  runtime: Uint8Array;
  grammar: Uint8Array;
}

const fetchBinary = async (url: string) => new Uint8Array(await (await fetch(url)).arrayBuffer());

// In the page and its scan worker both modules are assets of the build.
let loadBinaries = async (): Promise<GrammarBinaries> => {
  const [runtime, grammar] = await Promise.all([fetchBinary(runtimeUrl), fetchBinary(grammarUrl)]);
  return { runtime, grammar };
};
let parserReady: Promise<Parser> | undefined;
let parser: Parser | undefined;
// Walks over the runtime's cursor functions when its module has them, else through the library's cursor object.
let startWalk: ((tree: Tree) => CursorWalk) | undefined;

/** Where the parser's modules come from outside the page (tests and benchmarks read them from disk). */
export function setGrammarSource(load: () => Promise<GrammarBinaries>): void {
  loadBinaries = load;
  parserReady = undefined;
  parser = undefined;
  startWalk = undefined;
}

/** Loads the parser once; every Python scan awaits it before its first parse. */
export function loadPythonParser(): Promise<Parser> {
  parserReady ??= (async () => {
    const { runtime, grammar } = await loadBinaries();
    // The runtime fills the object it is given with its functions.
    const module = { wasmBinary: runtime };
    await Parser.init(module);
    const functions = cursorFunctionsOf(module);
    startWalk = functions && ((tree) => directCursorWalk(tree, functions));
    const language = await Language.load(grammar);
    const made = new Parser();
    made.setLanguage(language);
    parser = made;
    return made;
  })();
  parserReady.catch(() => {
    parserReady = undefined;
  });
  return parserReady;
}

// The parse cache. A hit needs the same path and exactly the same text: the
// 31-multiplier hash of the key alone can give two different texts one key.
// It is bounded by the total length of the texts it holds (in UTF-16 code
// units; a tree takes about 23 bytes per unit of its text), least recently
// used first out, so a long session cannot grow it without end.
export const PARSE_CACHE_LIMIT = 16 * 1024 * 1024;

function sourceHash(source: string): number {
  let hash = 0;
  for (let index = 0; index < source.length; index++) hash = (Math.imul(hash, 31) + source.charCodeAt(index)) | 0;
  return hash;
}

export function parseCacheKey(source: string, filePath: string): string {
  return `${filePath}:${source.length}:${sourceHash(source)}`;
}

/** Parsed files by path and text, least recently used dropped first once their texts pass `limit` code units. */
export class ParseCache {
  private readonly entries = new Map<string, ParsedPythonFile>();
  private length = 0;

  constructor(private readonly limit: number) {}

  get(source: string, filePath: string): ParsedPythonFile | undefined {
    const key = parseCacheKey(source, filePath);
    const cached = this.entries.get(key);
    if (!cached || cached.source !== source) return undefined;
    this.entries.delete(key);
    this.entries.set(key, cached);
    return cached;
  }

  set(parsed: ParsedPythonFile): void {
    if (parsed.source.length > this.limit) return;
    const key = parseCacheKey(parsed.source, parsed.filePath);
    const old = this.entries.get(key);
    if (old) {
      this.entries.delete(key);
      this.length -= old.source.length;
    }
    this.entries.set(key, parsed);
    this.length += parsed.source.length;
    for (const [oldest, entry] of this.entries) {
      if (this.length <= this.limit) break;
      this.entries.delete(oldest);
      this.length -= entry.source.length;
    }
  }

  size(): { entries: number; length: number } {
    return { entries: this.entries.size, length: this.length };
  }

  clear(): void {
    this.entries.clear();
    this.length = 0;
  }
}

const cache = new ParseCache(PARSE_CACHE_LIMIT);

export const parseCacheSize = () => cache.size();
export const clearPythonParseCache = () => cache.clear();

const emptyModule = (): PyNode => ({ _type: "Module", body: [] });

/** Parses a file; a file Python would reject, or a parser that is not loaded, gives an empty module. */
export function parsePythonFile(source: string, filePath: string, parses: ParseCache = cache): ParsedPythonFile {
  const cached = parses.get(source, filePath);
  if (cached) return cached;
  let ast: PyNode | undefined;
  try {
    ast = parser ? toPythonAst(parser, source, startWalk) : undefined;
  } catch {
    ast = undefined;
  }
  if (!ast) return { ast: emptyModule(), source, filePath };
  const parsed = { ast, source, filePath };
  parses.set(parsed);
  return parsed;
}

export const isPyNode = (value: unknown): value is PyNode => typeof value === "object" && value !== null && typeof (value as PyNode)._type === "string";

/** A node's children in the field order of Python's `ast` module. */
export function childNodes(node: PyNode): PyNode[] {
  const children: PyNode[] = [];
  for (const field of PY_FIELDS[node._type] ?? []) {
    const value = node[field];
    if (Array.isArray(value)) {
      for (const item of value) if (isPyNode(item)) children.push(item);
    } else if (isPyNode(value)) {
      children.push(value);
    }
  }
  return children;
}

interface WalkOrder {
  nodes: PyNode[];
  parents: Array<PyNode | undefined>;
}

// A file's nodes in walk order with their parents, kept with its tree (which
// nothing changes once built): every scanner walks each tree, on every scan.
const walkOrders = new WeakMap<PyNode, WalkOrder>();

/** Pre-order over every node below and including `node`, with an explicit stack so deep nesting cannot overflow. */
export function walkPythonAst(node: PyNode, visit: (node: PyNode, parent: PyNode | undefined) => void): void {
  if (node._type !== "Module") {
    walkTree(node, visit);
    return;
  }
  let order = walkOrders.get(node);
  if (!order) {
    const made: WalkOrder = { nodes: [], parents: [] };
    walkTree(node, (current, parent) => {
      made.nodes.push(current);
      made.parents.push(parent);
    });
    walkOrders.set(node, (order = made));
  }
  for (let index = 0; index < order.nodes.length; index++) visit(order.nodes[index], order.parents[index]);
}

function walkTree(node: PyNode, visit: (node: PyNode, parent: PyNode | undefined) => void): void {
  // Two stacks side by side rather than a pair per node: a scan walks hundreds of thousands of nodes.
  const nodes: PyNode[] = [node];
  const parents: Array<PyNode | undefined> = [undefined];
  while (nodes.length > 0) {
    const current = nodes.pop()!;
    visit(current, parents.pop());
    const fields = PY_FIELDS[current._type] ?? [];
    for (let field = fields.length - 1; field >= 0; field--) {
      const value = current[fields[field]];
      if (Array.isArray(value)) {
        for (let index = value.length - 1; index >= 0; index--) {
          if (!isPyNode(value[index])) continue;
          nodes.push(value[index] as PyNode);
          parents.push(current);
        }
      } else if (isPyNode(value)) {
        nodes.push(value);
        parents.push(current);
      }
    }
  }
}

export const nodeKind = (node: PyNode | null | undefined): string => node?._type ?? "";
export const isNodeKind = (node: PyNode | null | undefined, kind: string): boolean => nodeKind(node) === kind;

export function dottedName(node: PyNode | null | undefined): string | undefined {
  if (!node) return undefined;
  if (node._type === "Name") return node.id as string;
  if (node._type === "Attribute") {
    const base = dottedName(node.value as PyNode);
    return base === undefined ? (node.attr as string) : `${base}.${node.attr as string}`;
  }
  return undefined;
}

export const callName = (node: PyNode | null | undefined): string | undefined => (isNodeKind(node, "Call") ? dottedName(node!.func as PyNode) : undefined);

export function callReceiver(node: PyNode | null | undefined): string | undefined {
  if (!isNodeKind(node, "Call")) return undefined;
  const func = node!.func as PyNode;
  return isNodeKind(func, "Attribute") ? dottedName(func.value as PyNode) : undefined;
}

export type PyLiteral = string | number | boolean | null | PyLiteral[] | { [key: string]: PyLiteral };

/** The value a literal expression stands for; undefined when it is no literal. */
export function literalValue(node: PyNode | null | undefined): PyLiteral | undefined {
  if (!node) return undefined;
  switch (node._type) {
    case "Constant":
      return node.value as PyLiteral;
    case "JoinedStr":
      return (node.values as PyNode[]).map((part) => (part._type === "Constant" ? String(part.value) : "")).join("");
    case "List":
    case "Tuple":
      return (node.elts as PyNode[]).map((element) => literalValue(element) ?? null);
    case "Dict": {
      const map: Record<string, PyLiteral> = {};
      const keys = node.keys as (PyNode | null)[];
      const values = node.values as PyNode[];
      keys.forEach((key, index) => {
        if (!key) return;
        // A key that is no literal is filed under its dotted name, or its kind.
        const literal = literalValue(key);
        map[literal === undefined ? (dottedName(key) ?? key._type) : String(literal)] = literalValue(values[index]) ?? null;
      });
      return map;
    }
    case "UnaryOp": {
      const operand = node.operand as PyNode;
      if ((node.op as PyNode)._type === "USub" && operand._type === "Constant" && typeof operand.value === "number") return -operand.value;
      return undefined;
    }
    default:
      return undefined;
  }
}

export function stringLiteral(node: PyNode | null | undefined): string | undefined {
  const value = literalValue(node);
  return typeof value === "string" ? value : undefined;
}

export function keywordArgument(call: PyNode | null | undefined, name: string): PyNode | undefined {
  if (!isNodeKind(call, "Call")) return undefined;
  const found = (call!.keywords as PyNode[]).find((keyword) => keyword.arg === name);
  return found ? (found.value as PyNode) : undefined;
}

export const positionalArgument = (call: PyNode, index: number): PyNode | undefined => (call.args as PyNode[] | undefined)?.[index];

/** The source text of a function or class, its decorators included. */
export function definitionText(source: string, node: PyNode): string {
  const span = node._span as [number, number] | undefined;
  return span ? source.slice(span[0], span[1]) : "";
}

export const nodeLine = (node: PyNode | null | undefined): number | undefined => (typeof node?.lineno === "number" ? node.lineno : undefined);

/** Joins route path parts: "/" between them, runs of "/" collapsed, a leading "/" always, a trailing one only on a relative result. */
export function joinPythonRoutePath(...parts: (string | null | undefined)[]): string {
  const joined = parts.filter((part): part is string => typeof part === "string" && part !== "").join("/").replace(/\/+/g, "/");
  if (joined.startsWith("/")) {
    const trimmed = joined.endsWith("/") ? joined.slice(0, -1) : joined;
    return trimmed === "" ? "/" : trimmed;
  }
  return `/${joined}`;
}

const angleToBraces = (path: string) => replacePlaceholders(path, anglePlaceholders(path), ({ name }) => `{${name}}`);

export const flaskPathToTemplate = (path: string): string => angleToBraces(path).replace(/\/+/g, "/");

/** A Django route as a path template; a re_path's named groups become placeholders, as Django matches them. */
export const djangoPathToTemplate = (path: string): string =>
  angleToBraces(replacePlaceholders(path, namedGroups(path), ({ name }) => `{${name}}`)).replace(/[\^$]/g, "").replace(/\/+/g, "/");

const HTTP_METHOD_NAMES = new Set(["get", "query", "post", "put", "patch", "delete", "options", "head", "trace", "connect"]);
export const isHttpMethodName = (name: string): boolean => HTTP_METHOD_NAMES.has(name.toLowerCase());

export interface AppDeclaration {
  variable: string;
  prefix: string;
  /** The prefix's expression, when one was written. */
  prefixNode?: PyNode;
  /** The call that makes the object. */
  call?: PyNode;
  /** The callee's name, as written. */
  kind?: string;
}

export interface MountRecord {
  parentVar: string;
  childVar: string;
  prefix: string;
  /** The first argument as written, a dotted name such as users.router included. */
  childExpression?: string;
  /** Whether a prefix was written at the mount, the empty one included. */
  hasPrefix?: boolean;
  /** The prefix's expression, when one was written. */
  prefixNode?: PyNode;
  /** The mounting call. */
  call?: PyNode;
}

// Both tables depend on the tree alone, so a tree from the parse cache keeps them too.
const declarationCache = new WeakMap<ParsedPythonFile, AppDeclaration[]>();
const mountCache = new WeakMap<ParsedPythonFile, MountRecord[]>();

export function findAppDeclarations(file: ParsedPythonFile): AppDeclaration[] {
  let known = declarationCache.get(file);
  if (!known) declarationCache.set(file, (known = collectAppDeclarations(file)));
  return known;
}

export function findMountCalls(file: ParsedPythonFile): MountRecord[] {
  let known = mountCache.get(file);
  if (!known) mountCache.set(file, (known = collectMountCalls(file)));
  return known;
}

function collectAppDeclarations(file: ParsedPythonFile): AppDeclaration[] {
  const declarations: AppDeclaration[] = [];
  walkPythonAst(file.ast, (node) => {
    if (node._type !== "Assign" || !isNodeKind(node.value as PyNode, "Call")) return;
    const call = node.value as PyNode;
    const callee = callName(call) ?? "";
    const target = (node.targets as PyNode[]).find((candidate) => candidate._type === "Name");
    if (!target) return;
    const variable = target.id as string;
    if (callee.endsWith("FastAPI") || callee.endsWith("Flask")) declarations.push({ variable, prefix: "", kind: callee, call });
    else if (callee.endsWith("APIRouter") || callee.endsWith("Blueprint")) {
      const prefixNode = keywordArgument(call, callee.endsWith("APIRouter") ? "prefix" : "url_prefix");
      declarations.push({ variable, prefix: stringLiteral(prefixNode) ?? "", kind: callee, prefixNode, call });
    }
  });
  return declarations;
}

function collectMountCalls(file: ParsedPythonFile): MountRecord[] {
  const mounts: MountRecord[] = [];
  walkPythonAst(file.ast, (node) => {
    const name = callName(node);
    if (name === undefined) return;
    const first = positionalArgument(node, 0);
    if (name.endsWith("include_router") || name.endsWith("register_blueprint")) {
      const parentVar = callReceiver(node);
      const childExpression = dottedName(first);
      if (parentVar === undefined || childExpression === undefined) return;
      const prefixNode = name.endsWith("include_router") ? keywordArgument(node, "prefix") : (positionalArgument(node, 1) ?? keywordArgument(node, "url_prefix"));
      const prefix = stringLiteral(prefixNode);
      mounts.push({
        parentVar,
        childVar: first?._type === "Name" ? (first.id as string) : "",
        prefix: prefix ?? "",
        childExpression,
        // A prefix given as an expression counts as written, whether or not its text can be told.
        hasPrefix: prefixNode !== undefined && !(prefixNode._type === "Constant" && prefixNode.value === null),
        prefixNode,
        call: node,
      });
    } else if (name.endsWith("include")) {
      const route = stringLiteral(first);
      if (route === undefined) return;
      mounts.push({ parentVar: "__urlpatterns__", childVar: stringLiteral(positionalArgument(node, 1)) ?? "include", prefix: route, hasPrefix: true });
    }
  });
  return mounts;
}

/** The full prefix of a variable through the mounts that place it, matched by name; a cycle ends with "". */
export function resolveMountPrefix(variable: string, declarations: AppDeclaration[], mounts: MountRecord[], visited = new Set<string>()): string {
  if (visited.has(variable)) return "";
  visited.add(variable);
  const own = declarations.find((declaration) => declaration.variable === variable)?.prefix ?? "";
  const mount = mounts.find((candidate) => candidate.childVar === variable);
  if (!mount) return own;
  return joinPythonRoutePath(resolveMountPrefix(mount.parentVar, declarations, mounts, visited), mount.prefix, own);
}

export const dedupeRoutes = dedupeEndpoints;
