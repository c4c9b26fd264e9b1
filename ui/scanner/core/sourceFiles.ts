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
  /** Told when the walk leaves files out: the file cap or the depth limit. */
  onNotice?: (message: string) => void;
  /** Whether the files are announced to the file access as the walk finds them (see `RankedFileWalk`). */
  preload?: boolean;
}

/** The warning of a walk cut at its file limit. */
export function fileCapNotice(scanned: number, total: number): string {
  return `Scanned the first ${scanned} files of ${total}; the rest were not read. Scan a subfolder to reach them.`;
}

/** The warning of a walk that did not enter folders below its depth limit. */
export function depthLimitNotice(maxDepth: number, skipped: number, example: string): string {
  return `Folders more than ${maxDepth} levels deep were not scanned (${skipped} folder${skipped === 1 ? "" : "s"}, such as ${example}).`;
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

/** A file name's extension, from its last "." on, dot included; "" when it has none. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot === -1 ? "" : name.slice(dot);
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : typeof error === "string" ? error : "");

/** How many folders a walk lists at the same time: enough to overlap the round trips, few enough not to flood the host. */
const LISTINGS_AT_ONCE = 16;

export interface FolderWalk<T> {
  /** Folders below this depth (the root is 0) are not listed. */
  maxDepth: number;
  /** Whether an entry is left out, a folder with all below it. */
  skip(name: string, path: string): boolean;
  /** What a file stands for in the result; undefined leaves it out. */
  file(name: string, path: string): T | undefined;
  /** What a folder stands for in the result, in place of what is below it; undefined enters it. */
  directory?(name: string, path: string): T | undefined;
  /** The failure a walk whose root cannot be listed ends with; without it the walk gives nothing. */
  rootFailure?(error: unknown): Error;
  /** Told of each folder left out for being below `maxDepth`. */
  tooDeep?(path: string): void;
}

/**
 * The files of a folder tree in the order a depth-first walk in listing
 * order meets them. Folders are listed side by side, a few at a time, so a
 * tree of hundreds of folders does not cost one round trip after another.
 */
export async function walkFolders<T>(fs: ScanFs, root: string, walk: FolderWalk<T>): Promise<T[]> {
  let active = 0;
  const waiting: Array<() => void> = [];
  const listed = async (folder: string) => {
    if (active < LISTINGS_AT_ONCE) active++;
    else await new Promise<void>((resume) => waiting.push(resume));
    try {
      return await fs.readDir(folder);
    } finally {
      // A slot freed goes straight to the next listing that waits for one.
      const next = waiting.shift();
      if (next) next();
      else active--;
    }
  };
  const visit = async (folder: string, depth: number): Promise<T[]> => {
    if (depth > walk.maxDepth) {
      walk.tooDeep?.(folder);
      return [];
    }
    let entries;
    try {
      entries = await listed(folder);
    } catch (error) {
      if (depth === 0 && walk.rootFailure) throw walk.rootFailure(error);
      return [];
    }
    const parts = await Promise.all(
      entries.map(async (entry): Promise<T[]> => {
        const path = await fs.join(folder, entry.name);
        if (walk.skip(entry.name, path)) return [];
        if (entry.isDirectory) {
          const taken = walk.directory?.(entry.name, path);
          return taken === undefined ? visit(path, depth + 1) : [taken];
        }
        const taken = walk.file(entry.name, path);
        return taken === undefined ? [] : [taken];
      }),
    );
    return parts.flat();
  };
  return visit(root, 0);
}

export interface RankedFileWalk<T extends { priority: number }> extends Omit<FolderWalk<T>, "tooDeep"> {
  /** The most files kept, the first ones in walk order. */
  maxFiles: number;
  /** Told once when the walk leaves files out: past the file cap, or in folders below the depth limit. */
  onNotice?: (message: string) => void;
  /**
   * Whether each file is announced to the file access's `preload` as the
   * walk finds it, the first `maxFiles` found, so that a walk whose files
   * are all read next has them on their way while it lists the rest.
   */
  preload?: boolean;
}

/** The files of a walk, cut at its limit in walk order, then ranked by priority, highest first. */
export async function collectRankedFiles<T extends { priority: number }>(fs: ScanFs, root: string, walk: RankedFileWalk<T>): Promise<T[]> {
  const tooDeep: string[] = [];
  let announced = 0;
  const preload = walk.preload ? fs.preload?.bind(fs) : undefined;
  const file = (name: string, path: string) => {
    const taken = walk.file(name, path);
    if (preload && taken !== undefined && announced++ < walk.maxFiles) preload([path]);
    return taken;
  };
  const found = await walkFolders(fs, root, { ...walk, file, tooDeep: (path) => tooDeep.push(path) });
  if (found.length > walk.maxFiles) walk.onNotice?.(fileCapNotice(walk.maxFiles, found.length));
  if (tooDeep.length > 0) walk.onNotice?.(depthLimitNotice(walk.maxDepth, tooDeep.length, fs.relative(root, tooDeep[0])));
  // Array.prototype.sort is stable, so equal priorities keep walk order.
  return found.slice(0, walk.maxFiles).sort((a, b) => b.priority - a.priority);
}

/** The project's script files, cut at the limit in walk order, then ranked by route score. */
export async function collectSourceFiles(fs: ScanFs, projectPath: string, options: SourceWalkOptions = {}): Promise<SourceFileEntry[]> {
  const include = options.includePatterns ?? [];
  const exclude = options.excludePatterns ?? [];
  return collectRankedFiles(fs, projectPath, {
    maxFiles: options.maxFiles ?? DEFAULT_MAX_FILES,
    maxDepth: MAX_DEPTH,
    onNotice: options.onNotice,
    preload: options.preload,
    skip: (name, path) => IGNORED_DIRS.has(name) || (name.startsWith(".") && name !== ".") || exclude.some((pattern) => path.includes(pattern)),
    file(name, path) {
      if (!SCRIPT_EXTENSIONS.has(extensionOf(name))) return undefined;
      if (include.length > 0 && !include.some((pattern) => path.includes(pattern))) return undefined;
      const relativePath = fs.relative(projectPath, path);
      return { absolutePath: path, relativePath, priority: scoreRoutePath(relativePath) };
    },
    rootFailure: (error) => new Error(`Cannot read project directory. Grant filesystem access when prompted, or re-select the folder. ${messageOf(error)}`),
  });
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

/** A path without its leading and trailing slashes. */
export function trimSlashes(path: string): string {
  let start = 0;
  let end = path.length;
  while (start < end && path[start] === "/") start++;
  while (end > start && path[end - 1] === "/") end--;
  return path.slice(start, end);
}
