import { fsClient, pathClient } from "../../foundation/host";
import { relativePath } from "../core";
import type { ScanDirEntry, ScanExistence, ScanFileRead, ScanFs } from "../core";

/** Files above this size are left out of a scan: a route file is never this large, a bundle or data dump may be. */
export const MAX_SCAN_FILE_BYTES = 1_500_000;

export class DeclinedFileError extends Error {
  constructor(readonly notice: string) {
    super(notice);
    this.name = "DeclinedFileError";
  }
}

export interface LocalScanFsOptions {
  maxFileBytes?: number;
}

const utf8 = new TextDecoder("utf-8");
const encoder = new TextEncoder();

/** A text's UTF-8 length when that passes the limit; counted only when its UTF-16 length leaves room for doubt. */
function overLimit(text: string, limit: number): number | undefined {
  if (text.length * 3 <= limit) return undefined;
  const bytes = encoder.encode(text).length;
  return bytes > limit ? bytes : undefined;
}

/**
 * A scan's file access over the host's file-system and path services. A
 * linked folder is never entered (a link to a file is read as that file), and
 * a file over the size limit is declined with a notice for the scan's warnings.
 * Many files are read in one host call each batch; a file the batch could
 * not give as text is read again alone, so it fails or decodes as it would
 * on its own.
 */
export function createLocalScanFs(options: LocalScanFsOptions = {}): ScanFs {
  const maxFileBytes = options.maxFileBytes ?? MAX_SCAN_FILE_BYTES;
  const notices: string[] = [];
  const decline = (size: number, path: string) => {
    const notice = `Skipped large file (${size} bytes): ${path}`;
    notices.push(notice);
    return new DeclinedFileError(notice);
  };
  const withoutMark = (text: string) => (text.startsWith("\uFEFF") ? text.slice(1) : text);
  const readFile = async (path: string) => {
    const info = await fsClient.stat(path);
    if (info.size > maxFileBytes) throw decline(info.size, path);
    try {
      return withoutMark(await fsClient.readTextFile(path));
    } catch {
      // The host refuses text that is not UTF-8; decode the bytes with replacement characters instead.
      return utf8.decode(await fsClient.readFile(path));
    }
  };
  const readAlone = (path: string): Promise<ScanFileRead> =>
    readFile(path).then(
      (text) => ({ text }),
      (error: unknown) =>
        error instanceof DeclinedFileError ? { error: error.message, notice: error.notice } : { error: error instanceof Error ? error.message : String(error) },
    );
  return {
    readFile,
    async readFiles(paths) {
      const reads: ScanFileRead[] = [];
      for (let start = 0; start < paths.length; start += fsClient.LARGEST_BATCH) {
        const batch = paths.slice(start, start + fsClient.LARGEST_BATCH);
        // One refused path refuses the whole call; each file then answers for itself.
        const answers = await fsClient.readTextFiles(batch).catch(() => undefined);
        for (const [index, path] of batch.entries()) {
          const answer = answers?.[index];
          if (answer === undefined || !("text" in answer)) {
            reads.push(await readAlone(path));
            continue;
          }
          // The text of a valid UTF-8 file is as long in UTF-8 as the file is in bytes.
          const size = overLimit(answer.text, maxFileBytes);
          if (size === undefined) reads.push({ text: withoutMark(answer.text) });
          else {
            const declined = decline(size, path);
            reads.push({ error: declined.message, notice: declined.notice });
          }
        }
      }
      return reads;
    },
    async readDir(path) {
      const entries: ScanDirEntry[] = [];
      for (const entry of await fsClient.readDir(path)) {
        if (entry.isSymlink) {
          const target = await fsClient.stat(await pathClient.join(path, entry.name)).catch(() => undefined);
          if (target?.isFile) entries.push({ name: entry.name, isDirectory: false });
          continue;
        }
        entries.push({ name: entry.name, isDirectory: entry.isDirectory });
      }
      return entries;
    },
    exists: (path) => fsClient.exists(path),
    async existsMany(paths) {
      const answers: ScanExistence[] = [];
      const alone = (path: string) => fsClient.exists(path).catch((error: unknown): ScanExistence => ({ error: error instanceof Error ? error.message : String(error) }));
      for (let start = 0; start < paths.length; start += fsClient.LARGEST_BATCH) {
        const batch = paths.slice(start, start + fsClient.LARGEST_BATCH);
        // One refused path refuses the whole call; each path then answers for itself.
        const found = await fsClient.lstatPaths(batch).catch(() => undefined);
        answers.push(
          ...(await Promise.all(
            batch.map((path, index) => {
              const answer = found?.[index];
              // A link is checked alone, where its target is looked up; so is any failure but a missing entry.
              if (answer !== undefined && "info" in answer && !answer.info.isSymlink) return true;
              if (answer !== undefined && "error" in answer && /^(ENOENT|ENOTDIR)\b/.test(answer.error)) return false;
              return alone(path);
            }),
          )),
        );
      }
      return answers;
    },
    join: (...parts) => pathClient.join(...parts),
    basename: (path) => pathClient.basename(path),
    relative: relativePath,
    notices: () => [...notices],
  };
}
