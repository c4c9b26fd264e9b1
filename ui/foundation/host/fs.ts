import { base64ToBytes, bytesToBase64 } from "./base64";
import { invoke, listen } from "./core";

// Path commands of the host's file-system service. Every path is checked
// against the service's scopes where it is opened; a refusal or a failure
// arrives as the service's error text ("ENOENT: …").

/** What `stat` answers; times are milliseconds since the epoch, null where the file system keeps none. */
export interface FileInfo {
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  size: number;
  mtime: number | null;
  atime: number | null;
  birthtime: number | null;
  /** Time of the last change of the entry's status, milliseconds since the epoch. */
  ctime: number | null;
  /** The nanoseconds within the second of `mtime` and `ctime`, which milliseconds cannot carry. */
  mtimeNanos: number | null;
  ctimeNanos: number | null;
  /** Type and permission bits, as stat(2) gives them. */
  mode: number;
  dev: number;
  ino: number;
  uid: number;
  gid: number;
}

/** One entry of a folder as `readDir` lists it. */
export interface DirEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
}

export interface WriteFileOptions {
  append?: boolean;
  /** Create the file when it is missing (the default). */
  create?: boolean;
  /** Fail when the file exists. */
  createNew?: boolean;
  mode?: number;
}

/** What a path names, following a final symbolic link. */
export const stat = (path: string) => invoke<FileInfo>("plugin:fs|stat", { path });

/** What a path names itself: a final symbolic link is described, not followed. */
export const lstat = (path: string) => invoke<FileInfo>("plugin:fs|lstat", { path });

/** The text a symbolic link holds; fails with EINVAL for an entry that is not a link. */
export const readlink = (path: string) => invoke<string>("plugin:fs|readlink", { path });

export const exists = (path: string) => invoke<unknown>("plugin:fs|exists", { path }).then((answer) => answer === true);

/** How much a read may take: a file of more than `maxBytes` bytes is refused unread ("EFBIG: …"). */
export interface ReadOptions {
  maxBytes?: number;
}

/** A file's text; a file that is not UTF-8 is refused. */
export const readTextFile = (path: string, options?: ReadOptions) => invoke<string>("plugin:fs|read_text_file", options ? { path, options } : { path });

/** A file's bytes. */
export const readFile = (path: string) =>
  invoke<string | number[]>("plugin:fs|read_file", { path, options: { encoding: "base64" } }).then((bytes) =>
    // Base64 text as asked; the list of numbers of a call without the option is read as well.
    typeof bytes === "string" ? base64ToBytes(bytes) : Uint8Array.from(bytes),
  );

export const readDir = (path: string) => invoke<DirEntry[]>("plugin:fs|read_dir", { path });

/** Writes a file whole: a reader sees the old text or the new, never a part. */
export const writeTextFile = (path: string, text: string, options: WriteFileOptions = {}) =>
  invoke<null>("plugin:fs|write_text_file", { path, data: text, options }).then(() => undefined);

/** Writes bytes whole, as `writeTextFile` writes a text. */
export const writeFile = (path: string, bytes: Uint8Array, options: WriteFileOptions = {}) =>
  invoke<null>("plugin:fs|write_file", { path, data: bytesToBase64(bytes), options: { ...options, encoding: "base64" } }).then(() => undefined);

export const mkdir = (path: string, options: { recursive?: boolean } = {}) => invoke<null>("plugin:fs|mkdir", { path, options }).then(() => undefined);

export const remove = (path: string, options: { recursive?: boolean } = {}) => invoke<null>("plugin:fs|remove", { path, options }).then(() => undefined);

export const rename = (oldPath: string, newPath: string) => invoke<null>("plugin:fs|rename", { oldPath, newPath }).then(() => undefined);

/** The most paths or files one batch call takes. */
export const LARGEST_BATCH = 512;

/** One answer of `lstatPaths`: what `lstat` answers for that path, or the error text it fails with. */
export type LstatRead = { info: FileInfo } | { error: string };

/**
 * `lstat` of up to `LARGEST_BATCH` paths in one call. Every path is checked
 * first: one refused path refuses the whole call.
 */
export const lstatPaths = (paths: string[]) => invoke<LstatRead[]>("plugin:fs|lstat_paths", { paths });

/** One answer of `readTextFiles`: the file's text, or the service's error text ("ENOENT: …") for that file alone. */
export type TextFileRead = { text: string } | { error: string };

/**
 * Reads up to `LARGEST_BATCH` text files in one call, each as `readTextFile`
 * does. Every path is checked first: one refused path refuses the whole call.
 */
export const readTextFiles = (paths: string[], options?: ReadOptions) => invoke<TextFileRead[]>("plugin:fs|read_text_files", options ? { paths, options } : { paths });

/**
 * Writes up to `LARGEST_BATCH` files in one call, each replaced whole and
 * durably as `writeTextFile` replaces one. Every path is checked first: one
 * refused path refuses the whole call and nothing is written. Answers, for
 * each file in order, null when it was written or the error text.
 */
export const writeTextFiles = (files: Array<{ path: string; data: string }>) => invoke<Array<string | null>>("plugin:fs|write_text_files", { files });

/** One answer of `readFiles`: the file's bytes, or the service's error text for that file alone. */
export type FileRead = { bytes: Uint8Array } | { error: string };

/**
 * Reads up to `LARGEST_BATCH` files' bytes in one call, each as `readFile`
 * does. Every path is checked first: one refused path refuses the whole call.
 */
export const readFiles = (paths: string[]) =>
  invoke<Array<{ bytes: string } | { error: string }>>("plugin:fs|read_files", { paths }).then((answers) =>
    answers.map((answer): FileRead => ("bytes" in answer ? { bytes: base64ToBytes(answer.bytes) } : answer)),
  );

/**
 * Writes up to `LARGEST_BATCH` files' bytes in one call, as `writeTextFiles`
 * writes texts; with `createFolders`, each file's missing folders are made
 * first. Answers, for each file in order, null when it was written or the
 * error text.
 */
export const writeFiles = (files: Array<{ path: string; bytes: Uint8Array }>, options: { createFolders?: boolean } = {}) =>
  invoke<Array<string | null>>("plugin:fs|write_files", { files: files.map((file) => ({ path: file.path, data: bytesToBase64(file.bytes) })), options });

/** One report of a watch: what happened ("create", "modify", "remove", …) and the paths it concerns. */
export interface WatchEvent {
  type: string;
  paths: string[];
}

export interface WatchOptions {
  recursive?: boolean;
  /** 0: each change as it happens; otherwise the changes of this many milliseconds, reported together. */
  delayMs?: number;
}

// Every watch of the page reports through one host event; the channel number
// sent with a watch comes back in each of its reports.
const WATCH_EVENT = "fs://watch";
let lastChannel = 0;

/**
 * Watches paths and calls `onEvent` with each report. Gives the function that
 * ends the watch; fails as the host refuses the watch (a path out of scope,
 * a missing folder).
 */
export async function watch(paths: string | string[], onEvent: (event: WatchEvent) => void, options: WatchOptions = {}): Promise<() => Promise<void>> {
  lastChannel += 1;
  const channel = lastChannel;
  const stopListening = listen<{ channel?: unknown; type?: unknown; paths?: unknown }>(WATCH_EVENT, ({ payload }) => {
    if (payload?.channel !== channel) return;
    const reported = Array.isArray(payload.paths) ? payload.paths.filter((path): path is string => typeof path === "string") : [];
    onEvent({ type: typeof payload.type === "string" ? payload.type : "", paths: reported });
  });
  let id: unknown;
  try {
    id = await invoke<unknown>("plugin:fs|watch", { paths, options: { recursive: options.recursive === true, delayMs: options.delayMs ?? 0 }, onEvent: channel });
  } catch (failure) {
    stopListening();
    throw failure;
  }
  return async () => {
    stopListening();
    await invoke<null>("plugin:fs|unwatch", { rid: Number(id) });
  };
}
