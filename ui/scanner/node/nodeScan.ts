import type { CallExpression, Expression, Node } from "@babel/types";
import { newId } from "../../foundation/model";
import { collectSourceFiles, dedupeEndpoints } from "../core";
import type { EndpointAuth, ScanContext, ScannedEndpoint } from "../core";
import {
  classifyMiddleware,
  expressionArguments,
  extractPathParameters,
  handlerLabel,
  identifierName,
  inferAuthentication,
  isRouteMethodName,
  joinRoutePath,
  literalText,
  memberPropertyName,
  normalizeRouteMethod,
  unwrapHandler,
} from "./analysis";
import { inferRouteBody } from "./body";
import { buildFileMountPrefixes, inFileMountPrefix, inFileMounts, routerConstructorPrefixes, toForwardSlashes } from "./mounts";
import type { ParsedFiles, ProjectFiles } from "./parse";
import { parseSourceCached, walkSource } from "./parse";

export interface NodeScanOptions {
  allowBareCalls?: boolean;
}

export type FileFilter = (text: string) => boolean;

export interface RouteCallMatch {
  method: string;
  receiver: string;
  routePath: string;
  routeArgs: Expression[];
  middlewareStartIndex: number;
}

const nonEmpty = (text: string | undefined): text is string => text !== undefined && text !== "";

export function matchRouteCall(call: CallExpression, options: NodeScanOptions = {}): RouteCallMatch | undefined {
  const callee = call.callee;
  const args = expressionArguments(call);
  if (callee.type === "MemberExpression") {
    const method = memberPropertyName(callee);
    if (method === undefined || !isRouteMethodName(method)) return undefined;
    const receiver = identifierName(callee.object);
    if (receiver !== undefined) {
      const path = literalText(call.arguments[0]);
      return nonEmpty(path) ? { method: method.toLowerCase(), receiver, routePath: path, routeArgs: args, middlewareStartIndex: 1 } : undefined;
    }
    const inner = callee.object;
    if (inner.type === "CallExpression" && inner.callee.type === "MemberExpression" && memberPropertyName(inner.callee) === "route") {
      const routeReceiver = identifierName(inner.callee.object);
      const path = literalText(inner.arguments[0]);
      if (routeReceiver !== undefined && nonEmpty(path)) {
        return { method: method.toLowerCase(), receiver: routeReceiver, routePath: path, routeArgs: args, middlewareStartIndex: 0 };
      }
    }
    return undefined;
  }
  if (options.allowBareCalls && callee.type === "Identifier" && isRouteMethodName(callee.name)) {
    const path = literalText(call.arguments[0]);
    return nonEmpty(path) ? { method: callee.name.toLowerCase(), receiver: "hono", routePath: path, routeArgs: args, middlewareStartIndex: 1 } : undefined;
  }
  return undefined;
}

const EXTENSION = /\.(ts|js|tsx|jsx|mjs)$/;
const ROUTE_SUFFIX = /\.(route|routes|controller)$/i;
const SKIPPED_FOLDERS = new Set(["src", "server", "api", "routes", "route", "index.ts", "index.js"]);

const capitalize = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export function endpointFolder(relativePath: string, fullPath: string): string[] {
  const segments = relativePath.split("/").filter((segment) => segment !== "");
  const baseName = (segments.at(-1) ?? "").replace(EXTENSION, "");
  const folder: string[] = [];
  for (const segment of segments) {
    const name = segment.replace(EXTENSION, "").replace(ROUTE_SUFFIX, "");
    if (SKIPPED_FOLDERS.has(name) || name === baseName) continue;
    folder.push(capitalize(name));
  }
  if (folder.length > 0) return folder;
  const first = fullPath.split("/").find((segment) => segment !== "" && !segment.startsWith(":"));
  return first === undefined ? [] : [capitalize(first)];
}

export function endpointNameFromPath(path: string): string {
  const last = path.split("/").filter((segment) => segment !== "").at(-1) ?? "root";
  return last
    .replace(/^:/, "")
    .replace(/[[\]]/g, "")
    .split(/[-_]/)
    .map(capitalize)
    .join(" ");
}

/**
 * The route finder shared by the call-shaped frameworks: every recognised
 * route call of every listed file, with its mount prefixes, middleware,
 * authentication and request body.
 */
export async function scanNodeProject(context: ScanContext, framework: string, options: NodeScanOptions = {}, filter?: FileFilter): Promise<ScannedEndpoint[]> {
  const { fs, projectPath, onProgress } = context;
  const scanOptions = context.options;
  const entries = await collectSourceFiles(fs, projectPath, {
    maxFiles: scanOptions?.maxFiles,
    includePatterns: scanOptions?.includePatterns,
    excludePatterns: scanOptions?.excludePatterns,
  });
  // The mount passes and the parse read every listed file.
  fs.preload?.(entries.map((entry) => entry.absolutePath));
  if (entries.length === 0) {
    onProgress?.({ stage: "discovering-files", message: "No source files found in project", percent: 90, routesFound: 0 });
    return [];
  }
  const filePrefixes = await buildFileMountPrefixes(fs, entries);
  const files: ProjectFiles = new Set(entries.map((entry) => toForwardSlashes(entry.relativePath)));
  const parsed: ParsedFiles = new Map();
  let count = 0;
  for (const entry of entries) {
    count++;
    onProgress?.({
      stage: "parsing",
      message: `Parsing ${entry.relativePath}`,
      percent: Math.min(90, Math.round((count / entries.length) * 80)),
      filesProcessed: count,
      totalFiles: entries.length,
      routesFound: 0,
    });
    let text: string;
    try {
      text = await fs.readFile(entry.absolutePath);
    } catch {
      continue;
    }
    if (filter && !filter(text)) continue;
    const path = toForwardSlashes(entry.relativePath);
    const source = parseSourceCached(text, path);
    if (source) parsed.set(path, source);
  }

  const endpoints: ScannedEndpoint[] = [];
  for (const entry of entries) {
    const path = toForwardSlashes(entry.relativePath);
    const source = parsed.get(path);
    if (!source) continue;
    const routerPrefixes = routerConstructorPrefixes(source);
    const mounts = inFileMounts(source);
    const filePrefix = filePrefixes.get(path) ?? "";
    walkSource(source, {
      CallExpression(node) {
        if (node.type !== "CallExpression") return;
        const match = matchRouteCall(node, options);
        if (!match) return;
        const prefix = filePrefix + inFileMountPrefix(mounts, match.receiver) + (routerPrefixes.get(match.receiver) ?? "");
        const fullPath = joinRoutePath(match.routePath, prefix);
        const middleware = classifyMiddleware(match.routeArgs, match.middlewareStartIndex);
        const auth = inferAuthentication(middleware);
        const authentication: EndpointAuth | undefined = auth
          ? { type: auth.type, required: true, middleware: middleware.filter((entry) => entry.type === "auth").map((entry) => entry.name) }
          : undefined;
        const requestBody = inferRouteBody({ source, args: match.routeArgs, middleware, method: match.method, fullPath, parsed, files });
        const handler = match.routeArgs.at(-1) as Node | undefined;
        const folder = endpointFolder(entry.relativePath, fullPath);
        endpoints.push({
          id: newId(),
          name: endpointNameFromPath(fullPath),
          method: normalizeRouteMethod(match.method),
          path: fullPath,
          description: `Scanned from ${entry.relativePath}`,
          tags: [framework, ...folder],
          folder,
          headers: [],
          authentication,
          queryParameters: [],
          pathParameters: extractPathParameters(fullPath),
          requestBody,
          responses: [{ statusCode: match.method === "post" ? 201 : 200 }],
          middleware,
          sourceFile: entry.relativePath,
          handler: handler ? handlerLabel(unwrapHandler(handler)) : undefined,
          lineNumber: node.loc?.start.line,
          framework,
          warnings: [],
        });
      },
    });
  }
  return dedupeEndpoints(endpoints);
}
