import { fsClient } from "../../foundation/host";
import { decodeUtf8 } from "../format";
import { basename, dirname, join, relative } from "./pathFunctions";
import { enqueue } from "./queue";

export interface NativeDirEntry {
  name: string;
  isDirectory: boolean;
  /** The entry itself is a symbolic link (a link to a folder is not a directory). */
  isSymlink: boolean;
}

/** What a path names itself, a final link not followed. */
export interface NativeEntryKind {
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
}

/** The file operations the project reader and writer use; every one queued. */
export interface GitNativeFs {
  readFile(path: string): Promise<string>;
  /** Replaces the file whole (the host writes a temporary file and renames it over the target). */
  writeFile(path: string, text: string): Promise<void>;
  readDir(path: string): Promise<NativeDirEntry[]>;
  exists(path: string): Promise<boolean>;
  lstat(path: string): Promise<NativeEntryKind>;
  mkdir(path: string, options?: { recursive?: boolean }): Promise<void>;
  remove(path: string, options?: { recursive?: boolean }): Promise<void>;
  rename(oldPath: string, newPath: string): Promise<void>;
  join(...parts: Array<string | null | undefined>): string;
  basename(path: string): string;
  dirname(path: string): string;
  relative(from: string, to: string): string;
}

const NOT_UTF8 = /^EILSEQ:/;

// Text comes as text when it is UTF-8, which is nearly always and far lighter
// than a list of byte numbers; other bytes are decoded here with U+FFFD.
async function readText(path: string): Promise<string> {
  try {
    const text = await fsClient.readTextFile(path);
    return text.startsWith("\ufeff") ? text.slice(1) : text;
  } catch (failure) {
    if (typeof failure === "string" && NOT_UTF8.test(failure)) return decodeUtf8(await fsClient.readFile(path));
    throw failure;
  }
}

export function createHostGitNativeFs(): GitNativeFs {
  return {
    readFile: (path) => enqueue(() => readText(path)),
    writeFile: (path, text) => enqueue(() => fsClient.writeTextFile(path, text)),
    readDir: (path) =>
      enqueue(async () => (await fsClient.readDir(path)).map((entry) => ({ name: entry.name, isDirectory: entry.isDirectory === true, isSymlink: entry.isSymlink === true }))),
    exists: (path) => enqueue(() => fsClient.exists(path)),
    lstat: (path) => enqueue(async () => {
      const info = await fsClient.lstat(path);
      return { isFile: info.isFile === true, isDirectory: info.isDirectory === true, isSymlink: info.isSymlink === true };
    }),
    mkdir: (path, options = {}) => enqueue(() => fsClient.mkdir(path, { recursive: options.recursive === true })),
    remove: (path, options = {}) => enqueue(() => fsClient.remove(path, { recursive: options.recursive === true })),
    rename: (oldPath, newPath) => enqueue(() => fsClient.rename(oldPath, newPath)),
    join,
    basename,
    dirname,
    relative,
  };
}
