import type { ScanDirEntry, ScanFs } from "../core";

/** Where the files of a hosted repository lie in its in-memory file access. */
export const MEMORY_SCAN_ROOT = "/repo";

export interface MemoryScanFs extends ScanFs {
  readonly root: string;
}

/** Every path names a place below the root; no "." or ".." segment is resolved. */
function normalize(path: string): string {
  let text = path.replace(/\\/g, "/");
  if (!text.startsWith("/")) text = `/${text}`;
  if (text === "/") return MEMORY_SCAN_ROOT;
  if (text !== MEMORY_SCAN_ROOT && !text.startsWith(`${MEMORY_SCAN_ROOT}/`)) text = `${MEMORY_SCAN_ROOT}${text}`;
  text = text.replace(/\/{2,}/g, "/");
  return text.length > 1 && text.endsWith("/") ? text.slice(0, -1) : text;
}

const segments = (path: string) => normalize(path).split("/").filter((segment) => segment !== "");
const missing = (path: string) => new Error(`ENOENT: ${path}`);

function memoryFs(entries: Iterable<[string, string]>): MemoryScanFs {
  // A Map keeps the order paths were added in, which listings follow.
  const texts = new Map<string, string>();
  for (const [path, text] of entries) texts.set(normalize(path), text);

  return {
    root: MEMORY_SCAN_ROOT,
    async readFile(path) {
      const key = normalize(path);
      const text = texts.get(key);
      if (text === undefined) throw missing(key);
      return text;
    },
    async readDir(path) {
      const key = normalize(path);
      const prefix = `${key}/`;
      const listed = new Map<string, boolean>();
      for (const stored of texts.keys()) {
        if (!stored.startsWith(prefix)) continue;
        const rest = stored.slice(prefix.length);
        const name = rest.split("/")[0];
        listed.set(name, (listed.get(name) ?? false) || rest.includes("/"));
      }
      if (listed.size === 0 && key !== MEMORY_SCAN_ROOT && !texts.has(key)) throw missing(key);
      return [...listed].map(([name, isDirectory]): ScanDirEntry => ({ name, isDirectory }));
    },
    async exists(path) {
      const key = normalize(path);
      if (key === MEMORY_SCAN_ROOT || texts.has(key)) return true;
      const prefix = `${key}/`;
      for (const stored of texts.keys()) if (stored.startsWith(prefix)) return true;
      return false;
    },
    join(...parts) {
      const joined = parts.filter((part) => typeof part === "string" && part !== "").join("/").replace(/\/{2,}/g, "/");
      return normalize(joined.startsWith("/") ? joined : `${MEMORY_SCAN_ROOT}/${joined}`);
    },
    basename(path) {
      const key = normalize(path);
      return key.split("/").filter((segment) => segment !== "").at(-1) ?? key;
    },
    relative(from, to) {
      const start = segments(from);
      const end = segments(to);
      let common = 0;
      while (common < start.length && common < end.length && start[common] === end[common]) common++;
      return [...start.slice(common).map(() => ".."), ...end.slice(common)].join("/");
    },
  };
}

/** A file access over texts held in memory (path → text); a later path that names the same file replaces it. */
export function createMemoryScanFs(files: Record<string, string> = {}): MemoryScanFs {
  return memoryFs(Object.entries(files));
}

/** The downloaded files of a repository, each at /repo/ and its repository path. */
export function memoryScanFsFromFiles(files: ReadonlyArray<{ path: string; content: string }>): MemoryScanFs {
  return memoryFs(files.map(({ path, content }) => [`${MEMORY_SCAN_ROOT}/${path.replace(/^\/+/, "")}`, content]));
}
