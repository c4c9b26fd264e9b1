import { relativePath } from "../core";
import type { ScanDirEntry, ScanFs } from "../core";
import type { FsOperation } from "../protocol";

export type AskPage = (op: FsOperation, path: string) => Promise<unknown>;

/** POSIX path joining, as the host's path service does it on Linux. */
export function joinPosix(...parts: string[]): string {
  let joined = "";
  for (const part of parts) {
    if (part === "") continue;
    joined = part.startsWith("/") || joined === "" ? part : `${joined.replace(/\/+$/, "")}/${part}`;
  }
  const collapsed = joined.replace(/\/{2,}/g, "/");
  return collapsed.length > 1 ? collapsed.replace(/\/$/, "") : collapsed;
}

export function basenamePosix(path: string): string {
  const trimmed = path.replace(/\/+$/, "");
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
