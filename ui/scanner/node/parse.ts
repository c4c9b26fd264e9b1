import { parse } from "@babel/parser";
import type { File, Node } from "@babel/types";

/** One parsed JavaScript or TypeScript file of a scanned project. */
export interface ParsedSource {
  ast: File;
  code: string;
  filePath: string;
}

/** Project-relative path (forward slashes) to parsed file, in parse order. */
export type ParsedFiles = Map<string, ParsedSource> & {
  /** Where files are parsed on demand: the files whose text holds the name, parsed, in the scan's order. */
  mentioning?(name: string): Iterable<ParsedSource>;
};

/** The parsed files a declaration of `name` may be in, in order. */
export function filesThatMayDeclare(parsed: ParsedFiles, name: string): Iterable<ParsedSource> {
  return parsed.mentioning ? parsed.mentioning(name) : parsed.values();
}

/** The project-relative paths of every listed file, parsed or not, in list order. */
export type ProjectFiles = ReadonlySet<string>;

/**
 * Parses a whole file with every syntax extension a route file may use,
 * whatever its extension. Errors the parser recovers from are not looked at;
 * a file it gives up on yields nothing.
 */
export function parseSource(code: string, filePath: string): ParsedSource | undefined {
  try {
    const ast = parse(code, {
      sourceType: "module",
      sourceFilename: filePath,
      allowImportExportEverywhere: true,
      allowReturnOutsideFunction: true,
      errorRecovery: true,
      plugins: ["typescript", "jsx", "decorators-legacy"],
    });
    return { ast, code, filePath };
  } catch {
    return undefined;
  }
}

// The parsed files of the last scans, so that the mount passes and each
// framework's scan do not parse one text again. A hit needs the same path and
// the same text, so a changed file is always parsed afresh.
const parseCache = new Map<string, ParsedSource | null>();
const PARSE_CACHE_LIMIT = 6000;

export function parseSourceCached(code: string, filePath: string): ParsedSource | undefined {
  const key = `${filePath}\u0000${code}`;
  const cached = parseCache.get(key);
  if (cached !== undefined) return cached ?? undefined;
  const parsed = parseSource(code, filePath);
  if (parseCache.size >= PARSE_CACHE_LIMIT) parseCache.clear();
  parseCache.set(key, parsed ?? null);
  return parsed;
}

export function clearParseCache(): void {
  parseCache.clear();
}

export const STOP_WALK = Symbol("stop walk");
type Handler = (node: Node) => void | typeof STOP_WALK;
export type Visitor = Partial<Record<Node["type"], Handler>>;

// Keys that hold no child node of the tree being walked.
const SKIPPED_KEYS = new Set(["type", "start", "end", "loc", "range", "extra", "leadingComments", "trailingComments", "innerComments", "comments", "tokens", "errors"]);

const isNode = (value: unknown): value is Node => typeof value === "object" && value !== null && typeof (value as { type?: unknown }).type === "string";

function childrenOf(node: Node): Node[] {
  const children: Node[] = [];
  for (const key of Object.keys(node)) {
    if (SKIPPED_KEYS.has(key)) continue;
    const value = (node as unknown as Record<string, unknown>)[key];
    if (Array.isArray(value)) {
      for (const item of value) if (isNode(item)) children.push(item);
    } else if (isNode(value)) {
      children.push(value);
    }
  }
  // Source order: the parser's own key order differs from it in places
  // (decorators, type annotations).
  if (children.length > 1) children.sort((a, b) => (a.start ?? 0) - (b.start ?? 0));
  return children;
}

/**
 * Depth-first, a node before its children, children in source order. Uses its
 * own stack, so a deeply nested expression cannot exhaust the call stack.
 */
function walkFrom(roots: Node[], visitor: Visitor): void {
  const stack = [...roots].reverse();
  while (stack.length > 0) {
    const node = stack.pop()!;
    const handler = visitor[node.type];
    if (handler && handler(node) === STOP_WALK) return;
    const children = childrenOf(node);
    for (let index = children.length - 1; index >= 0; index--) stack.push(children[index]);
  }
}

export function walkSource(source: ParsedSource, visitor: Visitor): void {
  walkFrom([source.ast], visitor);
}

/** Walks the descendants of one node (a function), the node itself not included. */
export function walkDescendants(node: Node, visitor: Visitor): void {
  walkFrom(childrenOf(node), visitor);
}
