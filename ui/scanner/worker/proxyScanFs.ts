import { DeclinedFileError, relativePath } from "../core";
import type { ScanDirEntry, ScanExistence, ScanFileRead, ScanFs } from "../core";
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

/** Asks the page whether up to `LARGEST_READ_BATCH` paths exist. */
export type AskPageForExistence = (paths: string[]) => Promise<ScanExistence[]>;

const failureText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * Paths asked for at the same moment, sent to the page together (at most
 * `LARGEST_READ_BATCH` a call) once the current task ends, so that paths
 * asked a few awaits apart still go together; each path is asked once, and
 * its answer kept for the rest of the scan.
 */
function batchedAsk<T>(askMany: (paths: string[]) => Promise<T[]>, failed: (error: string) => T) {
  const answers = new Map<string, Promise<T>>();
  let queued: Array<{ path: string; settle(answer: T): void }> = [];
  const flush = () => {
    const batch = queued;
    queued = [];
    for (let start = 0; start < batch.length; start += LARGEST_READ_BATCH) {
      const part = batch.slice(start, start + LARGEST_READ_BATCH);
      askMany(part.map((item) => item.path)).then(
        (answered) => part.forEach((item, index) => item.settle(answered[index] ?? failed("The page gave no answer for this path"))),
        (error: unknown) => part.forEach((item) => item.settle(failed(failureText(error)))),
      );
    }
  };
  return (path: string): Promise<T> => {
    let answer = answers.get(path);
    if (!answer) {
      answer = new Promise<T>((settle) => {
        if (queued.length === 0) setTimeout(flush, 0);
        queued.push({ path, settle });
      });
      answers.set(path, answer);
    }
    return answer;
  };
}

/**
 * The scan's file access inside the worker: reads, listings and checks are
 * asked of the page, which answers them through the host. Each is asked once
 * per scan, since the detections, the mount passes and each framework ask
 * again. Given `askFiles` and `askExistence`, reads and checks wanted at the
 * same moment (or reads announced with `preload`) go to the page together,
 * so a project of thousands of files costs a few calls rather than one per
 * file; each path keeps its own answer, a failure or a declined file included.
 */
export function createProxyScanFs(ask: AskPage, notices: string[] = [], askFiles?: AskPageForFiles, askExistence?: AskPageForExistence): ScanFs {
  const texts = new Map<string, Promise<string>>();
  const listings = new Map<string, Promise<ScanDirEntry[]>>();
  const checks = new Map<string, Promise<boolean>>();
  const queueRead = askFiles && batchedAsk<ScanFileRead>(askFiles, (error) => ({ error }));
  const queueCheck = askExistence && batchedAsk<ScanExistence>(askExistence, (error) => ({ error }));
  const textOf = async (path: string): Promise<string> => {
    const read = await queueRead!(path);
    if ("text" in read) return read.text;
    if (read.notice === undefined) throw new Error(read.error);
    notices.push(read.notice);
    throw new DeclinedFileError(read.notice);
  };
  const checked = async (path: string): Promise<boolean> => {
    const answer = await queueCheck!(path);
    if (typeof answer === "boolean") return answer;
    throw new Error(answer.error);
  };
  const once = <T>(known: Map<string, Promise<T>>, path: string, start: () => Promise<T>): Promise<T> => {
    let answer = known.get(path);
    if (!answer) known.set(path, (answer = start()));
    return answer;
  };

  return {
    readFile: (path) => once(texts, path, () => (queueRead ? textOf(path) : (ask("readFile", path) as Promise<string>))),
    preload(paths) {
      if (queueRead) for (const path of paths) void queueRead(path);
    },
    readDir: (path) => once(listings, path, () => ask("readDir", path) as Promise<ScanDirEntry[]>),
    exists: (path) => once(checks, path, async () => (queueCheck ? checked(path) : (await ask("exists", path)) === true)),
    join: joinPosix,
    basename: basenamePosix,
    relative: relativePath,
    notices: () => [...notices],
  };
}
