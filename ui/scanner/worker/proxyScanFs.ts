import { relativePath } from "../core";
import type { ScanDirEntry, ScanFileRead, ScanFs } from "../core";
import { LARGEST_READ_BATCH } from "../protocol";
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

/** Asks the page for the texts of up to `LARGEST_READ_BATCH` files at once. */
export type AskPageForFiles = (paths: string[]) => Promise<ScanFileRead[]>;

/**
 * The scan's file access inside the worker: reads and listings are asked of
 * the page, which answers them through the host. A file's text is asked for
 * once per scan, since the mount passes and each framework read it again.
 * Given `askFiles`, reads wanted at the same moment (or announced with
 * `preload`) go to the page together, so a project of thousands of files
 * costs a few calls rather than one per file; each file keeps its own
 * answer, a failure or a declined file included.
 */
export function createProxyScanFs(ask: AskPage, notices: string[] = [], askFiles?: AskPageForFiles): ScanFs {
  const texts = new Map<string, Promise<string>>();
  const reads = new Map<string, Promise<ScanFileRead>>();
  let queued: Array<{ path: string; settle(read: ScanFileRead): void }> = [];

  const flush = () => {
    const batch = queued;
    queued = [];
    for (let start = 0; start < batch.length; start += LARGEST_READ_BATCH) {
      const part = batch.slice(start, start + LARGEST_READ_BATCH);
      askFiles!(part.map((item) => item.path)).then(
        (answers) => part.forEach((item, index) => item.settle(answers[index] ?? { error: "The page gave no answer for this file" })),
        (error: unknown) => part.forEach((item) => item.settle({ error: error instanceof Error ? error.message : String(error) })),
      );
    }
  };
  const queue = (path: string): Promise<ScanFileRead> => {
    let read = reads.get(path);
    if (!read) {
      read = new Promise<ScanFileRead>((settle) => {
        if (queued.length === 0) queueMicrotask(flush);
        queued.push({ path, settle });
      });
      reads.set(path, read);
    }
    return read;
  };
  const textOf = async (path: string): Promise<string> => {
    const read = await queue(path);
    if ("text" in read) return read.text;
    if (read.notice !== undefined) notices.push(read.notice);
    throw new Error(read.error);
  };

  return {
    readFile(path) {
      let text = texts.get(path);
      if (!text) {
        text = askFiles ? textOf(path) : (ask("readFile", path) as Promise<string>);
        texts.set(path, text);
      }
      return text;
    },
    preload(paths) {
      if (askFiles) for (const path of paths) queue(path);
    },
    readDir: (path) => ask("readDir", path) as Promise<ScanDirEntry[]>,
    exists: async (path) => (await ask("exists", path)) === true,
    join: joinPosix,
    basename: basenamePosix,
    relative: relativePath,
    notices: () => [...notices],
  };
}
