import type { Node } from "@babel/types";
import { newId } from "../../foundation/model";
import { collectSourceFiles } from "../core";
import type { ScanContext, ScannedEndpoint } from "../core";
import { PATH_PARAMETER_PATTERN, toForwardSlashes } from "./analysis";
import { parseSource, walkDescendants } from "./parse";
import type { ParsedSource } from "./parse";
import { isTestFile } from "./program/testFiles";

/** The handler names an app-router route file exports, in the order endpoints are listed. */
export const APP_ROUTE_METHODS: readonly string[] = ["GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"];
/** What a pages-router handler that does not look at the method is listed with. */
const EVERY_METHOD: readonly string[] = ["GET", "POST", "PUT", "PATCH", "DELETE"];

const PAGE_EXTENSION = /\.(tsx|ts|jsx|js)$/;

/** Where a route file sits: the app router's `route.*` files, or files below `pages/api`. */
export type NextRouteFile = { router: "app" | "pages"; path: string };

/** A folder segment rewritten for a route path: `[id]` to `:id`, catch-alls to `:name*`. */
function dynamicSegment(segment: string): string {
  const optionalCatchAll = /^\[\[\.\.\.([^\]]+)\]\]$/.exec(segment);
  if (optionalCatchAll) return `:${optionalCatchAll[1]}*`;
  const catchAll = /^\[\.\.\.([^\]]+)\]$/.exec(segment);
  if (catchAll) return `:${catchAll[1]}*`;
  const dynamic = /^\[([^\]]+)\]$/.exec(segment);
  return dynamic ? `:${dynamic[1]}` : segment;
}

/** The first folder of a given name on the path (the router's root: app/, src/app/, apps/web/app/…). */
const rootFolder = (segments: readonly string[], name: string) => segments.slice(0, -1).indexOf(name);

/**
 * The route a file serves: an app-router `route` file below `app` (route
 * groups and parallel-route slots leave no segment; private folders serve
 * nothing), or a file below `pages/api`, whose path keeps the `/api` segment.
 */
export function nextRouteFile(relativePath: string): NextRouteFile | undefined {
  const segments = toForwardSlashes(relativePath).split("/").filter((segment) => segment !== "");
  const name = segments.at(-1) ?? "";
  if (!PAGE_EXTENSION.test(name) || isTestFile(segments.join("/"))) return undefined;
  const app = rootFolder(segments, "app");
  if (app !== -1) {
    if (name.replace(PAGE_EXTENSION, "") !== "route") return undefined;
    const folders = segments.slice(app + 1, -1);
    if (folders.some((folder) => folder.startsWith("_") || folder.startsWith("(."))) return undefined;
    const kept = folders.filter((folder) => !(folder.startsWith("(") && folder.endsWith(")")) && !folder.startsWith("@"));
    return { router: "app", path: `/${kept.map(dynamicSegment).join("/")}` };
  }
  const pages = rootFolder(segments, "pages");
  if (pages === -1 || segments[pages + 1] !== "api" || segments.length < pages + 3) return undefined;
  const rest = [...segments.slice(pages + 1, -1), name.replace(PAGE_EXTENSION, "")];
  if (rest.at(-1) === "index") rest.pop();
  return { router: "pages", path: `/${rest.map(dynamicSegment).join("/")}` };
}

export function nextRoutePath(relativePath: string): string | undefined {
  return nextRouteFile(relativePath)?.path;
}

/** The handler names an app-router file exports: functions, constants, and names in an export list. */
function exportedMethods(source: ParsedSource): string[] {
  const exported = new Set<string>();
  for (const statement of source.ast.program.body) {
    if (statement.type !== "ExportNamedDeclaration" || statement.exportKind === "type") continue;
    const declaration = statement.declaration;
    if (declaration?.type === "FunctionDeclaration" && declaration.id) exported.add(declaration.id.name);
    if (declaration?.type === "VariableDeclaration") for (const declarator of declaration.declarations) if (declarator.id.type === "Identifier") exported.add(declarator.id.name);
    for (const specifier of statement.specifiers) {
      const name = specifier.exported.type === "Identifier" ? specifier.exported.name : specifier.exported.value;
      exported.add(name);
    }
  }
  return APP_ROUTE_METHODS.filter((method) => exported.has(method));
}

type FunctionNode = Extract<Node, { type: "FunctionDeclaration" | "FunctionExpression" | "ArrowFunctionExpression" }>;
const isFunction = (node: Node | null | undefined): node is FunctionNode =>
  !!node && (node.type === "FunctionDeclaration" || node.type === "FunctionExpression" || node.type === "ArrowFunctionExpression");

/** The function a pages-router file exports as its default: written there, named, or wrapped in a call. */
function defaultHandler(source: ParsedSource): FunctionNode | undefined {
  const body = source.ast.program.body;
  const named = (name: string): FunctionNode | undefined => {
    for (const statement of body) {
      const declaration = statement.type === "ExportNamedDeclaration" ? statement.declaration : statement;
      if (declaration?.type === "FunctionDeclaration" && declaration.id?.name === name) return declaration;
      if (declaration?.type === "VariableDeclaration") {
        for (const declarator of declaration.declarations) if (declarator.id.type === "Identifier" && declarator.id.name === name && isFunction(declarator.init)) return declarator.init;
      }
    }
    return undefined;
  };
  const resolve = (node: Node | null | undefined, depth = 0): FunctionNode | undefined => {
    if (!node || depth > 4) return undefined;
    if (isFunction(node)) return node;
    if (node.type === "Identifier") return named(node.name);
    if (node.type === "CallExpression") for (const argument of node.arguments) {
      const found = resolve(argument, depth + 1);
      if (found) return found;
    }
    return undefined;
  };
  for (const statement of body) if (statement.type === "ExportDefaultDeclaration") return resolve(statement.declaration);
  return undefined;
}

/** The methods a pages-router handler tests its request's `method` against with literal texts. */
function branchedMethods(handler: FunctionNode): string[] {
  const request = handler.params[0]?.type === "Identifier" ? handler.params[0].name : undefined;
  if (request === undefined) return [];
  const isMethodRead = (node: Node | null | undefined) =>
    node?.type === "MemberExpression" && node.object.type === "Identifier" && node.object.name === request && node.property.type === "Identifier" && node.property.name === "method";
  const found = new Set<string>();
  const add = (node: Node | null | undefined) => {
    if (node?.type === "StringLiteral" && /^[A-Za-z]+$/.test(node.value)) found.add(node.value.toUpperCase());
  };
  walkDescendants(handler, {
    BinaryExpression(node) {
      if (node.type !== "BinaryExpression" || !["===", "==", "!==", "!="].includes(node.operator)) return;
      if (isMethodRead(node.left)) add(node.right);
      else if (isMethodRead(node.right)) add(node.left);
    },
    SwitchStatement(node) {
      if (node.type === "SwitchStatement" && isMethodRead(node.discriminant)) for (const branch of node.cases) add(branch.test);
    },
    CallExpression(node) {
      if (node.type !== "CallExpression" || node.callee.type !== "MemberExpression" || node.callee.property.type !== "Identifier" || node.callee.property.name !== "includes") return;
      if (node.callee.object.type === "ArrayExpression" && isMethodRead(node.arguments[0])) for (const element of node.callee.object.elements) add(element);
    },
  });
  return [...found];
}

/** The methods a route file serves: the handlers an app-router file exports; for `pages/api`, the methods its handler branches on, or every method. */
export function nextRouteMethods(text: string, router: NextRouteFile["router"], filePath = "route.ts"): string[] {
  const source = parseSource(text, filePath);
  if (router === "app") return source ? exportedMethods(source) : [];
  const handler = source ? defaultHandler(source) : undefined;
  const branched = handler ? branchedMethods(handler) : [];
  return branched.length > 0 ? branched : [...EVERY_METHOD];
}

/** API routes of a Next.js application, from its file layout and what each route file exports. */
export async function scanNextProject(context: ScanContext): Promise<ScannedEndpoint[]> {
  const entries = await collectSourceFiles(context.fs, context.projectPath, { maxFiles: context.options?.maxFiles, onNotice: context.warn });
  const routeFiles = entries.flatMap((entry) => {
    const route = nextRouteFile(entry.relativePath);
    return route ? [{ entry, route }] : [];
  });
  context.fs.preload?.(routeFiles.map(({ entry }) => entry.absolutePath));
  const endpoints: ScannedEndpoint[] = [];
  for (const { entry, route } of routeFiles) {
    const relative = toForwardSlashes(entry.relativePath);
    let text: string | undefined;
    try {
      text = await context.fs.readFile(entry.absolutePath);
    } catch {
      // An unreadable pages-router file still names its route; an app-router file's methods are unknown.
    }
    const methods = text === undefined ? (route.router === "pages" ? [...EVERY_METHOD] : []) : nextRouteMethods(text, route.router, relative);
    const path = route.path;
    const folder = path
      .split("/")
      .filter((segment) => segment !== "")
      .slice(0, -1)
      .map((segment) => segment.charAt(0).toUpperCase() + segment.slice(1));
    for (const method of methods) {
      endpoints.push({
        id: newId(),
        name: `${method} ${path}`,
        method,
        path,
        description: `Next.js route ${relative}`,
        tags: ["nextjs", ...folder],
        folder,
        headers: [],
        queryParameters: [],
        pathParameters: [...path.matchAll(PATH_PARAMETER_PATTERN)].map((match) => ({ name: match[1], in: "path" as const, required: true })),
        responses: [{ statusCode: 200 }],
        middleware: [],
        sourceFile: relative,
        framework: "nextjs",
        warnings: [],
      });
    }
  }
  return endpoints;
}
