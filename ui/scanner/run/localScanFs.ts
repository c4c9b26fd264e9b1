import { fsClient, pathClient } from "../../foundation/host";
import { relativePath } from "../core";
import type { ScanDirEntry, ScanFs } from "../core";

/** Files above this size are not read: a route file is never this large, a bundle or data dump may be. */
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

/**
 * A scan's file access over the host's file-system and path services. A
 * linked folder is never entered (a link to a file is read as that file), and
 * a file over the size limit is declined with a notice for the scan's warnings.
 */
export function createLocalScanFs(options: LocalScanFsOptions = {}): ScanFs {
  const maxFileBytes = options.maxFileBytes ?? MAX_SCAN_FILE_BYTES;
  const notices: string[] = [];
  return {
    async readFile(path) {
      const info = await fsClient.stat(path);
      if (info.size > maxFileBytes) {
        const notice = `Skipped large file (${info.size} bytes): ${path}`;
        notices.push(notice);
        throw new DeclinedFileError(notice);
      }
      try {
        const text = await fsClient.readTextFile(path);
        return text.startsWith("\uFEFF") ? text.slice(1) : text;
      } catch {
        // The host refuses text that is not UTF-8; decode the bytes with replacement characters instead.
        return utf8.decode(await fsClient.readFile(path));
      }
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
    join: (...parts) => pathClient.join(...parts),
    basename: (path) => pathClient.basename(path),
    relative: relativePath,
    notices: () => [...notices],
  };
}
