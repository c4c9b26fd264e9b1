import type { CallExpression, Expression, Node } from "@babel/types";
import { hasPackage } from "../core";
import type { EndpointMiddleware, EndpointParameter, EndpointRequestBody, MiddlewareType, ScanContext } from "../core";
import type { ParsedSource, ProjectFiles } from "./parse";
import { walkSource } from "./parse";

/** The one e-mail address put into sample bodies of the Node.js scanners. */
export const SAMPLE_EMAIL = "user@example.com";

export type FunctionNode = Extract<Node, { type: "ArrowFunctionExpression" | "FunctionExpression" | "FunctionDeclaration" }>;

export const isFunctionNode = (node: Node | null | undefined): node is FunctionNode =>
  !!node && (node.type === "ArrowFunctionExpression" || node.type === "FunctionExpression" || node.type === "FunctionDeclaration");

export const isFunctionExpression = (node: Node | null | undefined): node is FunctionNode =>
  !!node && (node.type === "ArrowFunctionExpression" || node.type === "FunctionExpression");

export const identifierName = (node: Node | null | undefined): string | undefined => (node?.type === "Identifier" ? node.name : undefined);

/** The property name of a member access whose property is a name. */
export const memberPropertyName = (node: Node | null | undefined): string | undefined =>
  node?.type === "MemberExpression" ? identifierName(node.property) : undefined;

const isExpression = (node: Node | null | undefined): node is Expression =>
  !!node && node.type !== "SpreadElement" && node.type !== "ArgumentPlaceholder" && node.type !== "JSXNamespacedName";

/** A call's arguments that are expressions, in order; spread arguments are left out. */
export function expressionArguments(call: Node): Expression[] {
  if (call.type !== "CallExpression" && call.type !== "NewExpression") return [];
  return call.arguments.filter(isExpression);
}

export function literalText(node: Node | null | undefined): string | undefined {
  if (!node) return undefined;
  if (node.type === "StringLiteral") return node.value;
  if (node.type !== "TemplateLiteral") return undefined;
  if (node.expressions.length === 0) return node.quasis.map((quasi) => quasi.value.cooked ?? "").join("");
  const first = node.quasis[0]?.value.cooked ?? "";
  return first === "" ? undefined : first;
}

export function joinRoutePath(path: string, prefix = ""): string {
  let joined = `${prefix}${path}`.replaceAll("\\", "/");
  if (!joined.startsWith("/")) joined = `/${joined}`;
  return joined.replace(/\/{2,}/g, "/");
}

export function calleeBaseName(callee: Node | null | undefined): string {
  return identifierName(callee) ?? memberPropertyName(callee) ?? "";
}

export function middlewareCallName(call: CallExpression): string | undefined {
  const callee = call.callee;
  if (callee.type === "Identifier") return callee.name;
  const property = memberPropertyName(callee);
  if (callee.type !== "MemberExpression" || property === undefined) return undefined;
  const object = identifierName(callee.object);
  return object === undefined ? property : `${object}.${property}`;
}

export function handlerLabel(node: Node | null | undefined): string | undefined {
  if (!node) return undefined;
  if (node.type === "Identifier") return node.name;
  const property = memberPropertyName(node);
  if (node.type !== "MemberExpression" || property === undefined) return undefined;
  return `${identifierName(node.object) ?? "controller"}.${property}`;
}

const ASYNC_WRAPPER = /asyncHandler|catchAsync|wrapAsync|asyncMiddleware|handleAsync/i;

/** Looks through async wrappers and .bind() to the handler they hold. */
export function unwrapHandler(node: Node): Node {
  let current = node;
  for (;;) {
    if (current.type !== "CallExpression") return current;
    const first = current.arguments[0];
    if (ASYNC_WRAPPER.test(calleeBaseName(current.callee)) && isExpression(first)) {
      current = first;
      continue;
    }
    const callee = current.callee;
    if (callee.type === "MemberExpression" && memberPropertyName(callee) === "bind" && isExpression(callee.object)) {
      current = callee.object;
      continue;
    }
    return current;
  }
}

export const toForwardSlashes = (path: string) => path.replaceAll("\\", "/");

export function normalizeModulePath(path: string): string {
  const kept: string[] = [];
  for (const segment of path.replaceAll("\\", "/").split("/")) {
    if (segment === "" || segment === ".") continue;
    if (segment === "..") kept.pop();
    else kept.push(segment);
  }
  return kept.join("/");
}

function moduleStem(specifier: string, importer: string): string | undefined {
  if (!specifier.startsWith(".")) return undefined;
  const slash = importer.lastIndexOf("/");
  const base = slash === -1 ? "" : importer.slice(0, slash);
  return normalizeModulePath(`${base}/${specifier}`.replace(/\/{2,}/g, "/"));
}

const RELATIVE_SUFFIXES = ["", ".ts", ".js", ".tsx", ".jsx", "/index.ts", "/index.js"];
const MOUNT_SUFFIXES = ["", ".ts", ".js", ".tsx", ".jsx", ".mjs", ".cjs", "/index.ts", "/index.js"];

export function resolveRelativeModule(specifier: string, importer: string, files: ProjectFiles): string | undefined {
  const stem = moduleStem(specifier, importer);
  if (stem === undefined) return undefined;
  return RELATIVE_SUFFIXES.map((suffix) => stem + suffix).find((candidate) => files.has(candidate));
}

export function resolveMountModule(specifier: string, importer: string, files: ProjectFiles): string | undefined {
  const stem = moduleStem(specifier, importer);
  if (stem === undefined) return undefined;
  const direct = MOUNT_SUFFIXES.map((suffix) => stem + suffix).find((candidate) => files.has(candidate));
  if (direct !== undefined) return direct;
  const last = stem.slice(stem.lastIndexOf("/") + 1);
  for (const file of files) {
    if (file.endsWith(`/${last}.ts`) || file.endsWith(`/${last}.js`)) return file;
  }
  return undefined;
}

const bindingsCache = new WeakMap<ParsedSource, ReadonlyMap<string, string>>();

/** Local name to module specifier, for every import declaration wherever it stands. */
export function importBindings(source: ParsedSource): ReadonlyMap<string, string> {
  const cached = bindingsCache.get(source);
  if (cached) return cached;
  const bindings = new Map<string, string>();
  walkSource(source, {
    ImportDeclaration(node) {
      if (node.type !== "ImportDeclaration") return;
      const from = node.source.value;
      for (const specifier of node.specifiers) {
        bindings.set(specifier.local.name, from);
        if (specifier.type === "ImportSpecifier") {
          const imported = specifier.imported.type === "Identifier" ? specifier.imported.name : specifier.imported.value;
          bindings.set(imported, from);
        }
      }
    },
  });
  bindingsCache.set(source, bindings);
  return bindings;
}

type Resolver = (specifier: string, importer: string, files: ProjectFiles) => string | undefined;

function importedFiles(source: ParsedSource, path: string, files: ProjectFiles, resolveModule: Resolver): Map<string, string> {
  const imported = new Map<string, string>();
  for (const [name, specifier] of importBindings(source)) {
    const file = resolveModule(specifier, path, files);
    if (file !== undefined) imported.set(name, file);
  }
  walkSource(source, {
    VariableDeclarator(node) {
      if (node.type !== "VariableDeclarator" || node.id.type !== "Identifier" || node.init?.type !== "CallExpression") return;
      if (identifierName(node.init.callee) !== "require") return;
      const text = literalText(node.init.arguments[0]);
      const file = text === undefined ? undefined : resolveModule(text, path, files);
      if (file !== undefined) imported.set(node.id.name, file);
    },
  });
  return imported;
}

/** Resolves an import specifier of a file to a project file, as the scan's module resolution does. */
export type ImportResolver = (specifier: string, importer: string) => string | undefined;

const importedCache = new WeakMap<ParsedSource, { path: string; files: ProjectFiles; resolver?: ImportResolver; imported: Map<string, string> }>();

/**
 * Local name to the project file it was imported or required from (relative
 * specifiers, or any the resolver given resolves); body inference asks once
 * per route, so the answer is kept per file.
 */
export function importedProjectFiles(source: ParsedSource, path: string, files: ProjectFiles, resolver?: ImportResolver): Map<string, string> {
  const cached = importedCache.get(source);
  if (cached && cached.path === path && cached.files === files && cached.resolver === resolver) return cached.imported;
  const resolve: Resolver = resolver ? (specifier, importer) => resolver(specifier, importer) : resolveRelativeModule;
  const imported = importedFiles(source, path, files, resolve);
  importedCache.set(source, { path, files, resolver, imported });
  return imported;
}

export function mountImportMap(source: ParsedSource | undefined, path: string, files: ProjectFiles): Map<string, string> {
  return source ? importedFiles(source, path, files, resolveMountModule) : new Map();
}

const ROUTE_METHOD_NAMES = new Set(["get", "query", "post", "put", "patch", "delete", "options", "head", "trace", "connect", "all"]);

export const isRouteMethodName = (name: string) => ROUTE_METHOD_NAMES.has(name.toLowerCase());

export function normalizeRouteMethod(method: string): string {
  const upper = method.toUpperCase();
  return upper === "ALL" ? "GET" : upper;
}

export const AUTH_MIDDLEWARE_PATTERNS: readonly RegExp[] = [
  /^auth(enticate|orization)?$/i, /^verifyToken$/i, /jwt/i, /^passport/i, /^requireAuth$/i, /^isAuthenticated$/i, /^protect$/i, /^ensureLoggedIn$/i,
];
export const UPLOAD_MIDDLEWARE_PATTERNS: readonly RegExp[] = [/upload/i, /multer/i, /formidable/i, /busboy/i];
export const VALIDATION_MIDDLEWARE_PATTERN = /validate|validation|schema/i;
export const CORS_MIDDLEWARE_PATTERN = /cors/i;
export const RATE_LIMIT_MIDDLEWARE_PATTERN = /rate.?limit/i;
export const LOGGING_MIDDLEWARE_PATTERN = /log/i;

export function middlewareType(name: string): MiddlewareType {
  if (AUTH_MIDDLEWARE_PATTERNS.some((pattern) => pattern.test(name))) return "auth";
  if (UPLOAD_MIDDLEWARE_PATTERNS.some((pattern) => pattern.test(name))) return "upload";
  if (VALIDATION_MIDDLEWARE_PATTERN.test(name)) return "validation";
  if (CORS_MIDDLEWARE_PATTERN.test(name)) return "cors";
  if (RATE_LIMIT_MIDDLEWARE_PATTERN.test(name)) return "rate-limit";
  if (LOGGING_MIDDLEWARE_PATTERN.test(name)) return "logging";
  return "other";
}

export function classifyMiddleware(args: readonly Node[], start = 1): EndpointMiddleware[] {
  const entries: EndpointMiddleware[] = [];
  for (const arg of args.slice(start)) {
    if (arg.type === "Identifier") {
      entries.push({ name: arg.name, type: middlewareType(arg.name) });
    } else if (arg.type === "MemberExpression" && memberPropertyName(arg) !== undefined) {
      entries.push({ name: memberPropertyName(arg)!, type: "other" });
    } else if (arg.type === "CallExpression") {
      const name = middlewareCallName(arg);
      entries.push({ name: name ?? "middleware", type: name === undefined ? "other" : middlewareType(name) });
    }
  }
  return entries;
}

export interface AuthRequirement {
  type: "bearer" | "session" | "basic" | "custom";
  required: true;
}

export function inferAuthentication(middleware: readonly EndpointMiddleware[]): AuthRequirement | undefined {
  const auth = middleware.filter((entry) => entry.type === "auth");
  if (auth.length === 0) return undefined;
  const joined = auth.map((entry) => entry.name.toLowerCase()).join(" ");
  const type = /jwt|bearer|token/.test(joined) ? "bearer" : joined.includes("session") ? "session" : joined.includes("basic") ? "basic" : "custom";
  return { type, required: true };
}

export const PATH_PARAMETER_PATTERN = /:([a-zA-Z_][a-zA-Z0-9_]*)/g;

export function extractPathParameters(path: string): EndpointParameter[] {
  return [...path.matchAll(PATH_PARAMETER_PATTERN)].map((match) => ({
    name: match[1],
    in: "path",
    required: true,
    example: match[1] === "id" ? "1" : "",
  }));
}

export function makeRequestBody(sample: Record<string, unknown>, contentType = "application/json"): EndpointRequestBody {
  return { contentType, schema: sample, example: JSON.stringify(sample, null, 2) };
}

/**
 * A record without a prototype, so that field names read from source
 * (`__proto__`, `constructor`) are plain keys.
 */
export function sampleRecord(entries: Iterable<readonly [string, unknown]> = []): Record<string, unknown> {
  const record: Record<string, unknown> = Object.create(null);
  for (const [key, value] of entries) record[key] = value;
  return record;
}

export function hasPackageDependency(context: Pick<ScanContext, "packageJson">, name: string): boolean {
  return hasPackage(context.packageJson, name);
}
