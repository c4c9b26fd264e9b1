import type { Node } from "@babel/types";
import { joinRoutePath } from "../analysis";
import type { Program } from "./interpreter";
import { isFunctionLike } from "./interpreter";
import type { FunctionValue, ModuleRecord, RouteRecord, RouterFramework, RouterNode, Value } from "./values";

export const UNMOUNTED_ROUTER = "Where this router is mounted was not found; its paths may lack a prefix.";
export const ENTRY_FUNCTION_ROUTER = "This router is the parameter of a function the project exports but never calls; where it is mounted was not found, so its paths may lack a prefix.";

/** One full path of a route, with the notes of the mounts that made it. */
export interface RoutePath {
  path: string;
  warnings: string[];
}

const MAX_CHAINS = 8;

/** Every chain of mounts from a root down to this router, outermost first, each as its prefix and notes. */
function prefixesOf(router: RouterNode, visiting: Set<RouterNode>): RoutePath[] {
  if (router.parents.length === 0 || visiting.has(router)) {
    const warnings = router.origin === "router" ? [UNMOUNTED_ROUTER] : router.note ? [router.note] : [];
    return [{ path: router.prefix, warnings }];
  }
  visiting.add(router);
  const chains: RoutePath[] = [];
  for (const edge of router.parents) {
    for (const above of prefixesOf(edge.parent, visiting)) {
      chains.push({ path: `${above.path}${edge.path}${router.prefix}`, warnings: edge.warning ? [...above.warnings, edge.warning] : above.warnings });
      if (chains.length >= MAX_CHAINS) break;
    }
    if (chains.length >= MAX_CHAINS) break;
  }
  visiting.delete(router);
  return chains;
}

/** The full paths a route is served at: one per chain of mounts above its router. */
export function routePaths(router: RouterNode, route: RouteRecord): RoutePath[] {
  const seen = new Set<string>();
  const paths: RoutePath[] = [];
  for (const chain of prefixesOf(router, new Set())) {
    const path = joinRoutePath(route.path, chain.path);
    if (seen.has(path)) continue;
    seen.add(path);
    paths.push({ path, warnings: [...new Set(chain.warnings)] });
  }
  return paths;
}

const ROUTER_TYPE = /\b(Router|Express|Application|FastifyInstance|FastifyPlugin\w*|Koa|Hono|Elysia)\b/;

function frameworkOfType(text: string, fallback: RouterFramework): RouterFramework {
  if (/Fastify/.test(text)) return "fastify";
  if (/\bKoa\b/.test(text)) return "koa";
  if (/\bHono\b/.test(text)) return "hono";
  if (/\bElysia\b/.test(text)) return "elysia";
  if (/\b(Express|Application)\b/.test(text)) return "express";
  return fallback;
}

const commentsText = (node: Node | null | undefined) => (node?.leadingComments ?? []).map((comment) => comment.value).join("\n");

/** The types written for a function's first parameter: its annotation, a JSDoc comment, or the type of the variable it is assigned to. */
function firstParameterTypes(record: ModuleRecord, fn: FunctionValue): string {
  const node = fn.node;
  const code = record.source.code;
  const param = node.params[0];
  const parts: string[] = [];
  const annotation = param && "typeAnnotation" in param ? param.typeAnnotation : undefined;
  if (annotation) parts.push(code.slice(annotation.start ?? 0, annotation.end ?? 0));
  parts.push(commentsText(node));
  for (const statement of record.source.ast.program.body) {
    if ((statement.start ?? 0) > (node.start ?? 0) || (statement.end ?? 0) < (node.end ?? 0)) continue;
    parts.push(commentsText(statement));
    let inner: Node = statement;
    if ((inner.type === "ExportNamedDeclaration" || inner.type === "ExportDefaultDeclaration") && inner.declaration) inner = inner.declaration;
    if (inner.type === "VariableDeclaration") {
      parts.push(commentsText(inner));
      for (const declarator of inner.declarations) {
        const typed = declarator.id.type === "Identifier" ? declarator.id.typeAnnotation : undefined;
        if (typed && (declarator.init?.start ?? 0) <= (node.start ?? 0) && (declarator.init?.end ?? 0) >= (node.end ?? 0)) parts.push(code.slice(typed.start ?? 0, typed.end ?? 0));
      }
    }
  }
  return parts.join("\n");
}

/** The exported functions of a loaded module that take a router or application but were never called. */
function uncalledEntryFunctions(program: Program, record: ModuleRecord, started: boolean): Array<{ fn: FunctionValue; types: string }> {
  const found: Array<{ fn: FunctionValue; types: string }> = [];
  const candidates: Value[] = [...record.exports.props.values(), ...[...(record.exports.lazy?.values() ?? [])].map((read) => read())];
  if (record.assigned) candidates.push(record.assigned);
  for (const value of candidates) {
    if (value.kind !== "function" || !isFunctionLike(value.node) || program.invoked.has(value.node) || value.node.params.length === 0) continue;
    const types = firstParameterTypes(record, value);
    // A file the manifest starts may export its plug-in untyped (`fastify start app.js`).
    if (started || value.sharesContext || ROUTER_TYPE.test(types)) found.push({ fn: value, types });
  }
  return found;
}

/**
 * Calls the exported functions that take a router or application and that
 * nothing in the project calls (a plug-in started by its framework's command
 * line, a setup function of a program the scan cannot see), each with a
 * router of its own; files the manifest names come first, then shallower ones.
 */
export function callEntryFunctions(program: Program, preferred: readonly string[], fallback: RouterFramework): void {
  for (let round = 0; round < 50; round++) {
    const records = [...program.modules.values()].sort((a, b) => rank(a.path, preferred) - rank(b.path, preferred));
    let called = false;
    for (const record of records) {
      const [entry] = uncalledEntryFunctions(program, record, preferred.includes(record.path));
      if (!entry) continue;
      const framework = entry.fn.sharesContext ? "fastify" : frameworkOfType(entry.types, fallback);
      const router = program.newRouter(framework, "entry");
      if (!preferred.includes(record.path)) router.note = ENTRY_FUNCTION_ROUTER;
      program.callFunction(entry.fn, [{ kind: "router", router }], undefined);
      called = true;
      break;
    }
    if (!called || program.exhausted) return;
  }
}

function rank(path: string, preferred: readonly string[]): number {
  const named = preferred.indexOf(path);
  return named !== -1 ? named - 1000 : path.split("/").length;
}
