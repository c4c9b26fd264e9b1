import { fsClient, pathClient } from "../../foundation/host";
import type { FileInfo } from "../../foundation/host";
import { DeclinedFileError, largeFileNotice, relativePath } from "../core";
import type { ScanDirEntry, ScanExistence, ScanFileRead, ScanFs } from "../core";
import { withoutByteOrderMark } from "../../foundation/format";

/** Files above this size are left out of a scan: a route file is never this large, a bundle or data dump may be. */
export const MAX_SCAN_FILE_BYTES = 1_500_000;

export interface LocalScanFsOptions {
  maxFileBytes?: number;
  /** The folder the scan was given: nothing outside it, and nothing reached through a link, is read, listed or checked. */
  root?: string;
}

const utf8 = new TextDecoder("utf-8");
const encoder = new TextEncoder();

/** A text's UTF-8 length when that passes the limit; counted only when its UTF-16 length leaves room for doubt. */
function overLimit(text: string, limit: number): number | undefined {
  if (text.length * 3 <= limit) return undefined;
  const bytes = encoder.encode(text).length;
  return bytes > limit ? bytes : undefined;
}

const failureText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** The parts of a path between separators, with "." dropped and ".." applied, or none when ".." climbs above its start. */
function pathParts(path: string): string[] | undefined {
  const parts: string[] = [];
  for (const part of path.replaceAll("\\", "/").split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") {
      if (parts.length === 0) return undefined;
      parts.pop();
    } else parts.push(part);
  }
  return parts;
}

const MISSING = /^(ENOENT|ENOTDIR)\b/;

/**
 * A scan's file access over the host's file-system and path services. Given
 * the scanned folder as `root`, it reads, lists and checks only paths inside
 * it, and never through a link: linked entries are not listed, and a path
 * whose file or any folder below the root is a link is refused, so a link in
 * a project cannot make the scan read a file elsewhere. A file over the size
 * limit is declined from its size, before it is read, with a notice for the
 * scan's warnings. Many files are read in one host call each batch; a file
 * the batch could not give as text is read again alone, so it fails or
 * decodes as it would on its own.
 */
export function createLocalScanFs(options: LocalScanFsOptions = {}): ScanFs {
  const maxFileBytes = options.maxFileBytes ?? MAX_SCAN_FILE_BYTES;
  const rootParts = options.root === undefined ? undefined : pathParts(options.root);
  const notices: string[] = [];
  // Folders below the root found to be links (true) or not (false), asked once per scan.
  const linkedFolders = new Map<string, boolean>();

  const decline = (size: number, path: string) => {
    const notice = largeFileNotice(size, path);
    notices.push(notice);
    return new DeclinedFileError(notice);
  };

  /** The folders between the root and the path (the path itself not included), or the refusal for a path outside the root. */
  const foldersBelowRoot = (path: string): string[] | Error => {
    if (!rootParts) return [];
    const parts = pathParts(path);
    const absolute = path.startsWith("/") || /^[A-Za-z]:/.test(path);
    if (!parts || !absolute || parts.length < rootParts.length || rootParts.some((part, index) => parts[index] !== part)) {
      return new Error(`Outside the scanned folder: ${path}`);
    }
    const prefix = path.startsWith("/") ? "/" : "";
    const folders: string[] = [];
    for (let end = rootParts.length + 1; end < parts.length; end++) folders.push(prefix + parts.slice(0, end).join("/"));
    return folders;
  };

  /** For each path: undefined when it may be used, else why not (outside the root, or below a linked folder). */
  const refusals = async (paths: readonly string[]): Promise<Array<Error | undefined>> => {
    const below = paths.map(foldersBelowRoot);
    const unknown = [...new Set(below.flatMap((folders) => (folders instanceof Error ? [] : folders)).filter((folder) => !linkedFolders.has(folder)))];
    for (let start = 0; start < unknown.length; start += fsClient.LARGEST_BATCH) {
      const batch = unknown.slice(start, start + fsClient.LARGEST_BATCH);
      const answers = await fsClient.lstatPaths(batch).catch(() => undefined);
      batch.forEach((folder, index) => {
        const answer = answers?.[index];
        // A folder that cannot be checked is treated as a link: nothing below it is read.
        linkedFolders.set(folder, answer === undefined || ("info" in answer ? answer.info.isSymlink : !MISSING.test(answer.error)));
      });
    }
    return below.map((folders, index) =>
      folders instanceof Error ? folders : folders.some((folder) => linkedFolders.get(folder)) ? new Error(`Not followed: a linked folder holds ${paths[index]}`) : undefined,
    );
  };

  /** lstat of each path, each answered alone when the batch call is refused. */
  const lstatEach = async (paths: readonly string[]): Promise<Array<{ info: FileInfo } | { error: string }>> => {
    const found: Array<{ info: FileInfo } | { error: string }> = [];
    for (let start = 0; start < paths.length; start += fsClient.LARGEST_BATCH) {
      const batch = paths.slice(start, start + fsClient.LARGEST_BATCH);
      const answers = await fsClient.lstatPaths(batch).catch(() => undefined);
      if (answers) found.push(...batch.map((path, index) => answers[index] ?? { error: `No answer for ${path}` }));
      else found.push(...(await Promise.all(batch.map((path) => fsClient.lstat(path).then((info) => ({ info }), (error: unknown) => ({ error: failureText(error) }))))));
    }
    return found;
  };

  const readAlone = async (path: string): Promise<ScanFileRead> => {
    try {
      return { text: withoutByteOrderMark(await fsClient.readTextFile(path)) };
    } catch (error) {
      // The host refuses text that is not UTF-8; decode the bytes with replacement characters instead.
      try {
        return { text: utf8.decode(await fsClient.readFile(path)) };
      } catch {
        return { error: failureText(error) };
      }
    }
  };

  const readFiles = async (paths: string[]): Promise<ScanFileRead[]> => {
    const reads: Array<ScanFileRead | undefined> = new Array(paths.length).fill(undefined);
    const refused = await refusals(paths);
    const allowed = paths.map((path, index) => ({ path, index })).filter(({ index }) => !refused[index]);
    refused.forEach((error, index) => {
      if (error) reads[index] = { error: error.message };
    });
    const infos = await lstatEach(allowed.map(({ path }) => path));
    const wanted: Array<{ path: string; index: number }> = [];
    allowed.forEach(({ path, index }, position) => {
      const answer = infos[position];
      if ("error" in answer) reads[index] = { error: answer.error };
      else if (answer.info.isSymlink) reads[index] = { error: `Not followed: ${path} is a link` };
      else if (answer.info.size > maxFileBytes) {
        const declined = decline(answer.info.size, path);
        reads[index] = { error: declined.message, notice: declined.notice };
      } else wanted.push({ path, index });
    });
    for (let start = 0; start < wanted.length; start += fsClient.LARGEST_BATCH) {
      const batch = wanted.slice(start, start + fsClient.LARGEST_BATCH);
      // One refused path refuses the whole call; each file then answers for itself.
      const answers = await fsClient.readTextFiles(batch.map(({ path }) => path)).catch(() => undefined);
      for (const [position, { path, index }] of batch.entries()) {
        const answer = answers?.[position];
        const read = answer !== undefined && "text" in answer ? { text: withoutByteOrderMark(answer.text) } : await readAlone(path);
        // The file may have grown since its size was read.
        const size = "text" in read ? overLimit(read.text, maxFileBytes) : undefined;
        if (size === undefined) reads[index] = read;
        else {
          const declined = decline(size, path);
          reads[index] = { error: declined.message, notice: declined.notice };
        }
      }
    }
    return reads as ScanFileRead[];
  };

  const existsMany = async (paths: string[]): Promise<ScanExistence[]> => {
    const refused = await refusals(paths);
    const infos = await lstatEach(paths);
    return paths.map((_, index): ScanExistence => {
      if (refused[index]) return false;
      const answer = infos[index];
      // A link is not followed, so for the scan it is not there.
      if ("info" in answer) return !answer.info.isSymlink;
      return MISSING.test(answer.error) ? false : { error: answer.error };
    });
  };

  return {
    async readFile(path) {
      const [read] = await readFiles([path]);
      if ("text" in read) return read.text;
      throw read.notice !== undefined ? new DeclinedFileError(read.notice) : new Error(read.error);
    },
    readFiles,
    async readDir(path) {
      const [refused] = await refusals([path]);
      if (refused) throw refused;
      const entries: ScanDirEntry[] = [];
      for (const entry of await fsClient.readDir(path)) {
        // Linked entries are left out: their targets may lie anywhere.
        if (!entry.isSymlink) entries.push({ name: entry.name, isDirectory: entry.isDirectory });
      }
      return entries;
    },
    async exists(path) {
      const [answer] = await existsMany([path]);
      if (typeof answer === "boolean") return answer;
      throw new Error(answer.error);
    },
    existsMany,
    join: (...parts) => pathClient.join(...parts),
    basename: (path) => pathClient.basename(path),
    relative: relativePath,
    notices: () => [...notices],
  };
}
