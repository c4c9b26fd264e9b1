import { fsClient, type ReadOptions } from "../../foundation/host";
import { decodeUtf8 } from "../format";
import { basename, dirname, join, relative } from "./pathFunctions";
import { readFailure } from "./errors";
import { enqueue } from "./queue";
import { withoutByteOrderMark } from "../../foundation/format";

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
  /** With `maxBytes`, a larger file fails with an `FsError` of code EFBIG that names it. */
  readFile(path: string, options?: ReadOptions): Promise<string>;
  /** Replaces the file whole (the host writes a temporary file and renames it over the target). */
  writeFile(path: string, text: string): Promise<void>;
  /** The texts of many files, in order; fails with the first file that cannot be read. */
  readFiles(paths: string[], options?: ReadOptions): Promise<string[]>;
  /**
   * Replaces many files, each whole and durably as `writeFile` does, a few
   * hundred per host call. Fails with the first file that was not written;
   * the others of its call may have been.
   */
  writeFiles(files: Array<{ path: string; text: string }>): Promise<void>;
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
async function readText(path: string, options?: ReadOptions): Promise<string> {
  try {
    const text = await fsClient.readTextFile(path, options);
    return withoutByteOrderMark(text);
  } catch (failure) {
    if (typeof failure === "string" && NOT_UTF8.test(failure)) return decodeUtf8(await fsClient.readFile(path));
    throw readFailure(failure, path);
  }
}

// A host call carries at most this many files or about this much text, so
// one call never holds a whole large project in memory at once.
const BATCH_TEXT_BYTES = 8 << 20;

function batches<T>(items: T[], size: (item: T) => number): T[][] {
  const result: T[][] = [];
  let current: T[] = [];
  let bytes = 0;
  for (const item of items) {
    if (current.length > 0 && (current.length === fsClient.LARGEST_BATCH || bytes + size(item) > BATCH_TEXT_BYTES)) {
      result.push(current);
      current = [];
      bytes = 0;
    }
    current.push(item);
    bytes += size(item);
  }
  if (current.length > 0) result.push(current);
  return result;
}

async function readTexts(paths: string[], options?: ReadOptions): Promise<string[]> {
  const texts: string[] = [];
  for (const batch of batches(paths, () => 0)) {
    const answers = await fsClient.readTextFiles(batch, options);
    for (const [index, answer] of answers.entries()) {
      if ("text" in answer) texts.push(withoutByteOrderMark(answer.text));
      else if (NOT_UTF8.test(answer.error)) texts.push(decodeUtf8(await fsClient.readFile(batch[index]!)));
      else throw readFailure(answer.error, batch[index]!);
    }
  }
  return texts;
}

// Calls of one write in flight at once: the host syncs the files of the next
// call while the page waits for the answer of the one before.
const WRITES_IN_FLIGHT = 2;

async function writeTexts(files: Array<{ path: string; text: string }>): Promise<void> {
  // A path named twice gets its last text, as one write after another would
  // leave it; two calls in flight never hold the same file.
  const last = new Map(files.map((file) => [file.path, file]));
  const unique = files.filter((file) => last.get(file.path) === file);
  // A JavaScript string's length counts UTF-16 units, near enough to bytes for a bound.
  const pending = batches(unique, (file) => file.text.length).map((batch, index) => ({ batch, index }));
  const answers: Array<Array<string | null>> = [];
  let failed = false;
  const lane = async () => {
    for (let next = pending.shift(); next && !failed; next = pending.shift()) {
      try {
        answers[next.index] = await fsClient.writeTextFiles(next.batch.map((file) => ({ path: file.path, data: file.text })));
      } catch (failure) {
        failed = true;
        throw failure;
      }
      if (answers[next.index]!.some((answer) => answer !== null)) failed = true;
    }
  };
  await Promise.all(Array.from({ length: WRITES_IN_FLIGHT }, lane));
  const failure = answers.flat().find((answer) => answer !== null);
  if (failure !== undefined) throw failure;
}

export function createHostGitNativeFs(): GitNativeFs {
  return {
    readFile: (path, options) => enqueue(() => readText(path, options)),
    writeFile: (path, text) => enqueue(() => fsClient.writeTextFile(path, text)),
    readFiles: (paths, options) => enqueue(() => readTexts(paths, options)),
    writeFiles: (files) => enqueue(() => writeTexts(files)),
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
