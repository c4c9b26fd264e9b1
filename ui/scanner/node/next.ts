import { newId } from "../../foundation/model";
import { collectSourceFiles } from "../core";
import type { ScanContext, ScannedEndpoint } from "../core";
import { PATH_PARAMETER_PATTERN, toForwardSlashes } from "./analysis";

export const APP_ROUTE_FILE_NAMES: ReadonlySet<string> = new Set(["route", "route.get", "route.post", "route.put", "route.patch", "route.delete", "route.options", "route.head"]);

export const NEXT_PATTERNS = {
  scriptExtension: /\.(ts|js|tsx|jsx)$/,
  appRouteSuffix: /\/route\.(ts|js|tsx|jsx)$/,
  exportedMethod: /export\s+(async\s+)?function\s+(GET|POST|PUT|PATCH|DELETE)/m,
} as const;

const METHODS = ["GET", "POST", "PUT", "PATCH", "DELETE"] as const;
export const METHOD_PATTERNS = new Map(METHODS.map((method) => [method, new RegExp(`export\\s+(async\\s+)?function\\s+${method}`, "m")]));

const API_ROOTS = ["app/api/", "pages/api/"];
const LINE_TERMINATOR = /[\n\r\u2028\u2029]/;

/**
 * The text between the first "app/api/" or "pages/api/" (the folder name only
 * has to end so) and a final script extension. Written out by hand: the
 * pattern that says this backtracks quadratically on long paths.
 */
function apiRouteText(path: string): string | undefined {
  const extension = NEXT_PATTERNS.scriptExtension.exec(path);
  if (!extension) return undefined;
  const end = extension.index;
  const starts = API_ROOTS.flatMap((root) => {
    const found: number[] = [];
    for (let at = path.indexOf(root); at !== -1; at = path.indexOf(root, at + 1)) found.push(at + root.length);
    return found;
  }).sort((a, b) => a - b);
  for (const start of starts) {
    const text = path.slice(start, end);
    if (text !== "" && !LINE_TERMINATOR.test(text)) return text;
  }
  return undefined;
}

/**
 * Rewrites bracketed segments, "[name]" to ":name" or, for catch-alls,
 * "[...name]" to ":name*"; a name holds at least one character and no "]".
 */
function rewriteBrackets(text: string, catchAll: boolean): string {
  const opening = catchAll ? "[..." : "[";
  let out = "";
  let at = 0;
  for (;;) {
    const open = text.indexOf(opening, at);
    if (open === -1) break;
    const nameStart = open + opening.length;
    const close = text.indexOf("]", nameStart);
    // Without a later "]" no segment can close, from here or further on.
    if (close === -1) break;
    if (close === nameStart) {
      out += text.slice(at, open + 1);
      at = open + 1;
      continue;
    }
    out += `${text.slice(at, open)}:${text.slice(nameStart, close)}${catchAll ? "*" : ""}`;
    at = close + 1;
  }
  return out + text.slice(at);
}

export function nextRoutePath(relativePath: string): string | undefined {
  const text = apiRouteText(toForwardSlashes(relativePath));
  if (text === undefined) return undefined;
  let route = rewriteBrackets(rewriteBrackets(text.replace(NEXT_PATTERNS.appRouteSuffix, "").replace(NEXT_PATTERNS.scriptExtension, ""), true), false);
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
