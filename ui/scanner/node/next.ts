import { newId } from "../../foundation/model";
import { collectSourceFiles } from "../core";
import type { ScanContext, ScannedEndpoint } from "../core";
import { PATH_PARAMETER_PATTERN } from "./analysis";
import { toForwardSlashes } from "./mounts";

export const APP_ROUTE_FILE_NAMES: ReadonlySet<string> = new Set(["route", "route.get", "route.post", "route.put", "route.patch", "route.delete", "route.options", "route.head"]);

export const NEXT_PATTERNS = {
  routeFile: /(?:app|pages)\/api\/(.+)\.(ts|js|tsx|jsx)$/,
  appRouteSuffix: /\/route\.(ts|js|tsx|jsx)$/,
  scriptSuffix: /\.(ts|js|tsx|jsx)$/,
  catchAll: /\[\.\.\.([^\]]+)\]/g,
  dynamic: /\[([^\]]+)\]/g,
  exportedMethod: /export\s+(async\s+)?function\s+(GET|POST|PUT|PATCH|DELETE)/m,
} as const;

const METHODS = ["GET", "POST", "PUT", "PATCH", "DELETE"] as const;
const METHOD_PATTERNS = new Map(METHODS.map((method) => [method, new RegExp(`export\\s+(async\\s+)?function\\s+${method}`, "m")]));

export function nextRoutePath(relativePath: string): string | undefined {
  const match = NEXT_PATTERNS.routeFile.exec(toForwardSlashes(relativePath));
  if (!match) return undefined;
  let route = match[1]
    .replace(NEXT_PATTERNS.appRouteSuffix, "")
    .replace(NEXT_PATTERNS.scriptSuffix, "")
    .replace(NEXT_PATTERNS.catchAll, ":$1*")
    .replace(NEXT_PATTERNS.dynamic, ":$1");
  const segments = route.split("/");
  if (APP_ROUTE_FILE_NAMES.has(segments.at(-1) ?? "")) {
    segments.pop();
    route = segments.join("/");
  }
  return `/${route.replace(/\/index$/, "")}`;
}

export function nextRouteMethods(text: string): string[] {
  if (NEXT_PATTERNS.exportedMethod.test(text)) {
    const found = METHODS.filter((method) => METHOD_PATTERNS.get(method)!.test(text));
    return found.length > 0 ? found : ["GET"];
  }
  if (text.includes("export default") || text.includes("handler")) return [...METHODS];
  return ["GET"];
}

/** API routes of a Next.js application, from its file layout and exported method names. */
export async function scanNextProject(context: ScanContext): Promise<ScannedEndpoint[]> {
  const entries = await collectSourceFiles(context.fs, context.projectPath, { maxFiles: context.options?.maxFiles });
  const endpoints: ScannedEndpoint[] = [];
  for (const entry of entries) {
    const relative = toForwardSlashes(entry.relativePath);
    if (!relative.includes("/api/")) continue;
    const path = nextRoutePath(relative);
    if (path === undefined) continue;
    let text = "";
    try {
      text = await context.fs.readFile(entry.absolutePath);
    } catch {
      // An unreadable route file still names its route.
    }
    const folder = path
      .split("/")
      .filter((segment) => segment !== "")
      .slice(0, -1)
      .map((segment) => segment.charAt(0).toUpperCase() + segment.slice(1));
    for (const method of nextRouteMethods(text)) {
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
