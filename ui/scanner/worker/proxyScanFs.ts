import { relativePath } from "../core";
import type { ScanDirEntry, ScanFs } from "../core";
import type { FsOperation } from "../protocol";

export type AskPage = (op: FsOperation, path: string) => Promise<unknown>;

/** POSIX path joining, as the host's path service does it on Linux. */
function trimTrailingSlashes(path: string): string {
  let end = path.length;
  while (end > 0 && path[end - 1] === "/") end--;
  return path.slice(0, end);
}

export function joinPosix(...parts: string[]): string {
  let joined = "";
  for (const part of parts) {
    if (part === "") continue;
    joined = part.startsWith("/") || joined === "" ? part : `${trimTrailingSlashes(joined)}/${part}`;
  }
  const collapsed = joined.replace(/\/{2,}/g, "/");
  return collapsed.length > 1 && collapsed.endsWith("/") ? collapsed.slice(0, -1) : collapsed;
}

export function basenamePosix(path: string): string {
  const trimmed = trimTrailingSlashes(path);
  return trimmed.slice(trimmed.lastIndexOf("/") + 1);
}

/**
 * The scan's file access inside the worker: reads and listings are asked of
 * the page, which answers them through the host. A file's text is asked for
 * once per scan, since the mount passes and each framework read it again.
 */
export function createProxyScanFs(ask: AskPage, notices: readonly string[] = []): ScanFs {
  const texts = new Map<string, Promise<string>>();
  return {
    readFile(path) {
      let text = texts.get(path);
      if (!text) {
        text = ask("readFile", path) as Promise<string>;
        texts.set(path, text);
      }
      return text;
    },
    readDir: (path) => ask("readDir", path) as Promise<ScanDirEntry[]>,
    exists: async (path) => (await ask("exists", path)) === true,
    join: joinPosix,
    basename: basenamePosix,
    relative: relativePath,
    notices: () => [...notices],
  };
}
