import { parse } from "@babel/parser";
import _traverse, { type NodePath } from "@babel/traverse";
import type { ScriptError } from "../protocol";

// The package is CommonJS: under some loaders its function is the default's default.
const traverse = ((_traverse as unknown as { default?: typeof _traverse }).default ?? _traverse) as typeof _traverse;

export const FORBIDDEN_IDENTIFIERS: readonly string[] = [
  "process", "require", "eval", "Function", "globalThis", "window", "document", "importScripts", "XMLHttpRequest",
  "WebSocket", "Worker", "SharedArrayBuffer", "Atomics", "Deno", "Bun", "__dirname", "__filename", "module", "exports",
];

// The last two are the globals through which the page reaches the host.
export const FORBIDDEN_OBJECTS: readonly string[] = [
  "process", "global", "globalThis", "window", "document", "Deno", "Bun", "__KORVANE_BRIDGE__", "__KORVANE_DESKTOP__",
];

export const IMPORT_NOT_ALLOWED = "Import statements are not allowed in scripts";
export const EVAL_NOT_ALLOWED = "eval() is not allowed";

const identifiers = new Set(FORBIDDEN_IDENTIFIERS);
const objects = new Set(FORBIDDEN_OBJECTS);
const alwaysForbidden = new Set(["eval", "Function"]);

export type ScriptCheck = { valid: true } | { valid: false; error: Omit<ScriptError, "stack"> };

interface Located {
  loc?: { start: { line: number; column: number } } | null;
}

const finding = (message: string, node: Located): ScriptCheck => ({
  valid: false,
  error: { message, ...(node.loc ? { line: node.loc.start.line, column: node.loc.start.column } : {}) },
});

/** The static check of a script text: parse errors and the deny-lists' first finding. */
export function validateScript(script: string): ScriptCheck {
  if (script.trim() === "") return { valid: true };
  let ast: ReturnType<typeof parse>;
  try {
    ast = parse(script, {
      sourceType: "unambiguous",
      plugins: ["typescript"],
      allowAwaitOutsideFunction: true,
      allowReturnOutsideFunction: true,
    });
  } catch (error) {
    const parsed = error as { message?: string; loc?: { line: number; column: number } };
    return {
      valid: false,
      error: {
        message: parsed.message || "Syntax error",
        ...(parsed.loc ? { line: parsed.loc.line, column: parsed.loc.column } : {}),
      },
    };
  }
  if (ast.program.body.some((statement) => statement.type === "ImportDeclaration")) {
    return { valid: false, error: { message: IMPORT_NOT_ALLOWED } };
  }
  let first: ScriptCheck | null = null;
  traverse(ast, {
    noScope: true,
    enter(path: NodePath) {
      const node = path.node;
      if (node.type === "CallExpression" && node.callee.type === "Identifier" && node.callee.name === "eval") {
        first = finding(EVAL_NOT_ALLOWED, node);
      } else if (
        (node.type === "MemberExpression" || node.type === "OptionalMemberExpression") &&
        node.object.type === "Identifier" &&
        objects.has(node.object.name)
      ) {
        first = finding(`Forbidden access: ${node.object.name}`, node);
      } else if (node.type === "Identifier") {
        if (alwaysForbidden.has(node.name) || (identifiers.has(node.name) && path.isReferencedIdentifier())) {
          first = finding(`Forbidden identifier: ${node.name}`, node);
        }
      }
      if (first) path.stop();
    },
  });
  return first ?? { valid: true };
}
