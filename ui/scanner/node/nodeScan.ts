import type { Node } from "@babel/types";
import { newId } from "../../foundation/model";
import { dedupeEndpoints } from "../core";
import type { EndpointAuth, ScanContext, ScannedEndpoint } from "../core";
import { classifyMiddleware, extractPathParameters, handlerLabel, inferAuthentication, normalizeRouteMethod, toForwardSlashes, unwrapHandler } from "./analysis";
import { inferRouteBody } from "./body";
import { loadProjectSources, manifestEntryFiles } from "./program/projectProgram";
import { callEntryFunctions, routePaths } from "./program/routeTable";
import { isTestFile } from "./program/testFiles";
import type { RouterFramework } from "./program/values";

export type FileFilter = (text: string) => boolean;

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

/** Files whose text names a router, an application or a mount: read as the program's entry points. */
const ENTRY_HINT = /(express|koa|fastify|hono|elysia|router)\b|\.(use|register|route)\s*\(/i;

const FRAMEWORK_OF_SCANNER: Readonly<Record<string, RouterFramework>> = { express: "express", fastify: "fastify", koa: "koa", hono: "hono", elysia: "elysia", bun: "express" };

/**
 * The route finder shared by the call-shaped frameworks. The project is read
 * as a program: routers and applications are followed from where they are
 * made through imports, calls and mounts, so a route's full path carries
 * every prefix above it. Only calls on such objects are routes; tests are
 * not read as route files.
 */
export async function scanNodeProject(context: ScanContext, framework: string, filter?: FileFilter): Promise<ScannedEndpoint[]> {
  const sources = await loadProjectSources(context);
  const { entries, texts, program, files, parsed, order } = sources;
  if (entries.length === 0) {
    context.onProgress?.({ stage: "discovering-files", message: "No source files found in project", percent: 90, routesFound: 0 });
    return [];
  }
  // The files the manifest starts first, as Node.js would; then every file that may make or mount a router.
  const started = manifestEntryFiles(sources.manifest, files);
  for (const path of started) program.load(path);
  let count = 0;
  for (const entry of entries) {
    count++;
    context.onProgress?.({
      stage: "parsing",
      message: `Parsing ${entry.relativePath}`,
      percent: Math.min(90, Math.round((count / entries.length) * 80)),
      filesProcessed: count,
      totalFiles: entries.length,
      routesFound: 0,
    });
    const path = toForwardSlashes(entry.relativePath);
    const text = texts.get(path);
    if (text !== undefined && !isTestFile(path) && ENTRY_HINT.test(text)) program.load(path);
  }
  callEntryFunctions(program, started, FRAMEWORK_OF_SCANNER[framework] ?? "express");

  const found: Array<{ endpoint: ScannedEndpoint; rank: number; start: number }> = [];
  const resolveImport = (specifier: string, importer: string) => {
    const target = sources.resolver.resolve(specifier, importer);
    return target && "file" in target ? target.file : undefined;
  };
  for (const router of program.routers) {
    for (const route of router.routes) {
      const file = route.source.filePath;
      if (isTestFile(file)) continue;
      if (filter && !filter(route.source.code)) continue;
      const middleware = classifyMiddleware(route.args, route.middlewareStart);
      const auth = inferAuthentication(middleware);
      const authentication: EndpointAuth | undefined = auth
        ? { type: auth.type, required: true, middleware: middleware.filter((entry) => entry.type === "auth").map((entry) => entry.name) }
        : undefined;
      const handler = route.args.at(-1) as Node | undefined;
      for (const { path: fullPath, warnings } of routePaths(router, route)) {
        const requestBody = inferRouteBody({ source: route.source, args: route.args, middleware, method: route.method, fullPath, parsed, files, resolveImport });
        const folder = endpointFolder(file, fullPath);
        found.push({
          rank: order.get(file) ?? Number.MAX_SAFE_INTEGER,
          start: route.call.start ?? 0,
          endpoint: {
            id: newId(),
            name: endpointNameFromPath(fullPath),
            method: normalizeRouteMethod(route.method),
            path: fullPath,
            description: `Scanned from ${file}`,
            tags: [framework, ...folder],
            folder,
            headers: [],
            authentication,
            queryParameters: [],
            pathParameters: extractPathParameters(fullPath),
            requestBody,
            responses: [{ statusCode: route.method === "post" ? 201 : 200 }],
            middleware,
            sourceFile: file,
            handler: handler ? handlerLabel(unwrapHandler(handler)) : undefined,
            lineNumber: route.call.loc?.start.line,
            framework,
            warnings,
          },
        });
      }
    }
  }
  found.sort((a, b) => a.rank - b.rank || a.start - b.start);
  return dedupeEndpoints(found.map((item) => item.endpoint));
}
