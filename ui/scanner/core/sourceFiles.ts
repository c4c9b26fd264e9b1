import type { ScanFs, SourceFileEntry } from "./types";

export const IGNORED_DIRS: ReadonlySet<string> = new Set([
  "node_modules", ".git", "dist", "build", ".next", "coverage", ".turbo", ".cache", "vendor", "__pycache__", "target", ".idea", ".vscode",
]);

export const SCRIPT_EXTENSIONS: ReadonlySet<string> = new Set([".ts", ".tsx", ".js", ".jsx", ".mjs", ".cjs", ".mts", ".cts"]);

export const ROUTE_DIR_HINTS: readonly string[] = [
  "routes", "route", "controllers", "controller", "modules", "module", "api", "apis", "src", "server", "app", "handlers", "middlewares", "middleware", "validators", "schemas", "services",
];

const DEFAULT_MAX_FILES = 2000;
const MAX_DEPTH = 12;

export interface SourceWalkOptions {
  maxFiles?: number;
  includePatterns?: string[];
  excludePatterns?: string[];
}

/** How likely a project-relative path is to declare routes; higher is likelier. */
export function scoreRoutePath(relativePath: string): number {
  const path = relativePath.toLowerCase();
  let score = 0;
  for (const hint of ROUTE_DIR_HINTS) {
    if (path.includes(`/${hint}/`) || path.startsWith(`${hint}/`)) score += 10;
  }
  if (path.includes("route")) score += 15;
  if (path.includes("controller")) score += 12;
  if (path.includes("api")) score += 8;
  if (path.endsWith(".routes.ts") || path.endsWith(".routes.js")) score += 20;
  if (path.includes("index.")) score += 3;
  return score;
}

function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot === -1 ? "" : name.slice(dot);
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : typeof error === "string" ? error : "");

/** The project's script files, cut at the limit in walk order, then ranked by route score. */
export async function collectSourceFiles(fs: ScanFs, projectPath: string, options: SourceWalkOptions = {}): Promise<SourceFileEntry[]> {
  const limit = options.maxFiles ?? DEFAULT_MAX_FILES;
  const include = options.includePatterns ?? [];
  const exclude = options.excludePatterns ?? [];
  const files: SourceFileEntry[] = [];

  const walk = async (folder: string, depth: number): Promise<void> => {
    if (files.length >= limit || depth > MAX_DEPTH) return;
    let entries;
    try {
      entries = await fs.readDir(folder);
    } catch (error) {
      if (depth === 0) {
        throw new Error(`Cannot read project directory. Grant filesystem access when prompted, or re-select the folder. ${messageOf(error)}`);
      }
      return;
    }
    for (const entry of entries) {
      if (files.length >= limit) return;
      const fullPath = await fs.join(folder, entry.name);
      if (IGNORED_DIRS.has(entry.name) || (entry.name.startsWith(".") && entry.name !== ".")) continue;
      if (exclude.some((pattern) => fullPath.includes(pattern))) continue;
      if (entry.isDirectory) {
        await walk(fullPath, depth + 1);
        continue;
      }
      if (!SCRIPT_EXTENSIONS.has(extensionOf(entry.name))) continue;
      if (include.length > 0 && !include.some((pattern) => fullPath.includes(pattern))) continue;
      const relativePath = fs.relative(projectPath, fullPath);
      files.push({ absolutePath: fullPath, relativePath, priority: scoreRoutePath(relativePath) });
    }
  };

  await walk(projectPath, 0);
  // Array.prototype.sort is stable, so equal priorities keep walk order.
  return files.sort((a, b) => b.priority - a.priority);
}

/** The path of `to` relative to `from`, "/"-separated, computed without the host. */
export function relativePath(from: string, to: string): string {
  const split = (path: string) => path.replaceAll("\\", "/").split("/").filter((part) => part !== "");
  const fromParts = split(from);
  const toParts = split(to);
  let common = 0;
  while (common < fromParts.length && common < toParts.length && fromParts[common] === toParts[common]) common++;
  const parts = [...fromParts.slice(common).map(() => ".."), ...toParts.slice(common)];
  return parts.length === 0 ? "." : parts.join("/");
}
