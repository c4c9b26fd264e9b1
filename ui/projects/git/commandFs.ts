import { fsClient } from "../../foundation/host";
import { classifyFsFailure, createGitLibraryFs, enqueue, FsError, isRefusedPath, toGitStat, type GitLibraryFs, type GitStat } from "../fs";
import { failureText } from "./formatGitError";
import { smudgeRacyEntries, type IndexTime } from "./racyEntries";

// The git library's file system, with what one git command keeps of its own
// reads and writes. While a command runs only it writes the repository, so an
// answer holds until it writes that path through this file system; the next
// command starts afresh, since another program may have written in between.
// Kept within a command:
// - the index file's stat, asked before each file the library compares;
// - the listing of the pack folder, asked for each object not found loose;
// - a loose object read or found missing (packed objects are looked for
//   loose first), within a budget of bytes;
// - the ignore files, read again for every path the library tests;
// - what `preread` read ahead, in batches, of the files the command stages.
// The library's own cache (pack indexes and the packs it read, the parsed
// index, checked against the index's stat) lives as long.
//
// Loose objects the command writes are held and written in batches: before
// any other write (so nothing on disk ever names an object that is not
// there yet), when they grow large, and when the command ends. A command
// that fails drops those still held, which nothing names.

interface CommandMemo {
  /** path → operation → answer. */
  answers: Map<string, Map<string, Promise<unknown>>>;
  /** Work-tree bytes read ahead, each handed out once. */
  preread: Map<string, Uint8Array>;
  library: object;
  // The index file's time before the command first wrote it. The library
  // writes every later index of the command from its copy in memory, which
  // holds no smudged sizes, so entries modified since are smudged each time.
  indexTimes: Map<string, Promise<IndexTime | null>>;
  objects: Map<string, Uint8Array>;
  objectBytes: number;
  /** The chain of object writes: one at a time, each waited for by every write after it. */
  flushing: Promise<void>;
  /** A loose object neither held nor known is taken for missing, for the held writes to check in batches. */
  objectsUnasked: boolean;
  /** Work-tree entries left out of every listing, as absolute paths. */
  skipped: Set<string>;
  /** Bytes of loose objects kept so far. */
  objectsAhead: number;
}

// None outside a command: a call made then keeps nothing and writes at once.
let memo: CommandMemo | null = null;

// "object": a loose object, which never changes: kept found or missing, found ones within the budget of objects kept.
type Kept = "answer" | "missing" | "both" | "object";
const INDEX_FILE = /\/\.git\/index$/;
const PACK_FOLDER = /\/\.git\/objects\/pack\/?$/;
const LOOSE_OBJECT = /\/\.git\/objects\/[0-9a-f]{2}\/[0-9a-f]{38}$/;
const IGNORE_FILE = /(\/\.gitignore|\/\.git\/info\/exclude)$/;
const WRITES = new Set(["writeFile", "unlink", "rename", "rmdir", "mkdir", "symlink"]);
// Held objects are written once they reach this size.
const LARGEST_HELD_BYTES = 32 << 20;
// One batched read asks for at most this much; a larger file is left to the library.
const LARGEST_READ_BYTES = 16 << 20;
// Loose objects kept by one command (read ahead or read), at most.
const LARGEST_OBJECTS_AHEAD = 64 << 20;

function keptFor(name: string, path: string): Kept | null {
  if ((name === "lstat" || name === "stat") && INDEX_FILE.test(path)) return "answer";
  if (name === "readdir" && PACK_FOLDER.test(path)) return "answer";
  if (name === "readFile" && LOOSE_OBJECT.test(path)) return "object";
  if ((name === "readFile" || name === "lstat" || name === "stat") && IGNORE_FILE.test(path)) return "both";
  return null;
}

const parentOf = (path: string) => path.slice(0, Math.max(0, path.lastIndexOf("/")));

function answersOf(state: CommandMemo, path: string): Map<string, Promise<unknown>> {
  let answers = state.answers.get(path);
  if (!answers) {
    answers = new Map();
    state.answers.set(path, answers);
  }
  return answers;
}

function remembered(state: CommandMemo, path: string, key: string, kept: Kept, call: () => Promise<unknown>): Promise<unknown> {
  const answers = answersOf(state, path);
  let answer = answers.get(key);
  if (!answer) {
    const asked = call();
    answer = asked;
    answers.set(key, asked);
    // Only the outcome worth keeping stays; a write meanwhile has dropped it already.
    const forget = () => {
      if (state.answers.get(path)?.get(key) === asked) state.answers.get(path)?.delete(key);
    };
    asked.then(
      (value) => {
        if (kept === "missing") forget();
        if (kept !== "object" || !(value instanceof Uint8Array)) return;
        if (state.objectsAhead + value.length > LARGEST_OBJECTS_AHEAD) forget();
        else state.objectsAhead += value.length;
      },
      () => kept === "answer" && forget(),
    );
  }
  // The library sorts the names it gets in place: each caller has a list of its own.
  return answer.then((value) => (Array.isArray(value) ? [...value] : value));
}

/** Drops what the command kept of a path it writes, and of its folder's listing. */
function forget(state: CommandMemo, path: string, below: boolean) {
  state.answers.delete(path);
  state.preread.delete(path);
  state.answers.get(parentOf(path))?.delete("readdir");
  if (!below) return;
  const prefix = `${path}/`;
  for (const kept of [...state.answers.keys()]) if (kept.startsWith(prefix)) state.answers.delete(kept);
  for (const kept of [...state.preread.keys()]) if (kept.startsWith(prefix)) state.preread.delete(kept);
}

/** `lstat` of many paths, a batch per host call, each answer what `lstat` alone gives. */
async function lstatMany(paths: string[]): Promise<Array<{ stat: GitStat } | { failure: unknown }>> {
  const answers: Array<{ stat: GitStat } | { failure: unknown }> = [];
  for (let start = 0; start < paths.length; start += fsClient.LARGEST_BATCH) {
    const batch = paths.slice(start, start + fsClient.LARGEST_BATCH);
    const read = await enqueue(() => fsClient.lstatPaths(batch));
    read.forEach((answer, index) => answers.push("info" in answer ? { stat: toGitStat(answer.info) } : { failure: classifyFsFailure(answer.error, batch[index]!) }));
  }
  return answers;
}

const isMissing = (failure: unknown) => failure instanceof FsError && failure.code === "ENOENT";

/** Writes the held objects that are not on disk yet, making their folders where needed. */
async function writeHeldObjects(state: CommandMemo): Promise<void> {
  const held = [...state.objects];
  if (held.length === 0) return;
  // An object already on disk is the same object: it is left as it is.
  const present = new Set<string>();
  (await lstatMany(held.map(([path]) => path))).forEach((answer, index) => "stat" in answer && present.add(held[index]![0]));
  const toWrite = held.filter(([path]) => !present.has(path));
  for (let start = 0; start < toWrite.length; start += fsClient.LARGEST_BATCH) {
    const batch = toWrite.slice(start, start + fsClient.LARGEST_BATCH);
    const results = await enqueue(() => fsClient.writeFiles(batch.map(([path, bytes]) => ({ path, bytes })), { createFolders: true }));
    results.forEach((error, index) => {
      if (error !== null) throw classifyFsFailure(error, batch[index]![0]);
    });
  }
  for (const [path, bytes] of held) {
    if (state.objects.get(path) !== bytes) continue;
    state.objects.delete(path);
    state.objectBytes -= bytes.length;
  }
}

/** Waits until every object held so far is on disk. */
function flushObjects(state: CommandMemo): Promise<void> {
  const flushed = state.flushing.then(() => writeHeldObjects(state));
  state.flushing = flushed.catch(() => undefined);
  return flushed;
}

function heldStat(bytes: Uint8Array): GitStat {
  const now = Date.now();
  return toGitStat({ isFile: true, isDirectory: false, isSymlink: false, size: bytes.length, mtime: now, ctime: now, atime: now, birthtime: now, mtimeNanos: null, ctimeNanos: null, mode: 0o100444, dev: 0, ino: 0, uid: 0, gid: 0 });
}

const missing = (path: string) => Promise.reject(new FsError("ENOENT", `ENOENT: ${path}`));

// The host rejects with texts; the library annotates the failures it catches,
// which a text cannot hold, so each one reaches it as an error of that text.
function forTheLibrary(fs: GitLibraryFs): GitLibraryFs {
  const promises = {} as Record<string, unknown>;
  for (const [name, operation] of Object.entries(fs.promises)) {
    const call = (...args: unknown[]) =>
      (operation as (...a: unknown[]) => Promise<unknown>)(...args).catch((reason: unknown) => {
        throw reason instanceof Error ? reason : new Error(failureText(reason));
      });
    promises[name] = async (...args: unknown[]) => {
      const path = String(args[0]);
      const state = memo;
      if (!state) return call(...args);
      if (name === "writeFile" && INDEX_FILE.test(path) && args[1] instanceof Uint8Array) {
        await flushObjects(state);
        return writeIndex(state, path, args[1], (data) => call(args[0], data, ...args.slice(2)));
      }
      if (name === "writeFile" && LOOSE_OBJECT.test(path) && args[1] instanceof Uint8Array) return holdObject(state, path, args[1]);
      if (WRITES.has(name)) {
        await flushObjects(state);
        forget(state, path, name === "rmdir" || name === "rename");
        if (name === "rename") forget(state, String(args[1]), true);
        return call(...args);
      }
      const held = state.objects.get(path);
      if (held && name === "readFile") return new Uint8Array(held);
      if (held && (name === "stat" || name === "lstat")) return heldStat(held);
      if (held && name === "exists") return true;
      if (state.objectsUnasked && LOOSE_OBJECT.test(path) && (name === "stat" || name === "lstat")) return missing(path);
      if (name === "readFile" && typeof args[1] !== "string" && !(args[1] as { encoding?: string } | undefined)?.encoding) {
        const read = state.preread.get(path);
        if (read) {
          state.preread.delete(path);
          return read;
        }
      }
      if (name === "readdir") return listing(state, path, call);
      const key = name === "readFile" ? `readFile ${typeof args[1] === "string" ? args[1] : ((args[1] as { encoding?: string } | undefined)?.encoding ?? "bytes")}` : name;
      const known = state.answers.get(path)?.get(key);
      if (known) return known;
      const kept = keptFor(name, path);
      if (!kept) return call(...args);
      return remembered(state, path, key, kept, () => call(...args));
    };
  }
  const holdObject = async (state: CommandMemo, path: string, bytes: Uint8Array) => {
    state.answers.delete(path);
    const copy = new Uint8Array(bytes);
    state.objectBytes += copy.length - (state.objects.get(path)?.length ?? 0);
    state.objects.set(path, copy);
    if (state.objectBytes >= LARGEST_HELD_BYTES) await flushObjects(state);
  };
  // A name that every operation here would refuse is left out, so that it
  // costs the command only that entry; the command can say which it left out.
  const listing = async (state: CommandMemo, path: string, call: (...args: unknown[]) => Promise<unknown>) => {
    const names = (PACK_FOLDER.test(path) ? await remembered(state, path, "readdir", "answer", () => call(path)) : await call(path)) as string[];
    return names.filter((name) => {
      const entry = `${path}/${name}`;
      if (!isRefusedPath(entry)) return true;
      state.skipped.add(entry);
      return false;
    });
  };
  // The library has usually asked for this stat already in the command; that answer is kept.
  const lstat = promises.lstat as GitLibraryFs["promises"]["lstat"];
  const indexTime = async (path: string): Promise<IndexTime | null> => {
    try {
      const stat = await lstat(path);
      return { seconds: stat.mtimeSeconds, nanoseconds: stat.mtimeNanoseconds };
    } catch {
      // No index yet: nothing in it can have been taken for settled.
      return null;
    }
  };
  const writeIndex = async (state: CommandMemo, path: string, data: Uint8Array, write: (data: Uint8Array) => Promise<unknown>) => {
    let since = state.indexTimes.get(path);
    if (!since) {
      since = indexTime(path);
      state.indexTimes.set(path, since);
    }
    const before = await since;
    const written = before ? await smudgeRacyEntries(data, before) : data;
    forget(state, path, false);
    return write(written);
  };
  return { promises: promises as unknown as GitLibraryFs["promises"] };
}

let libraryFs: GitLibraryFs | null = null;

/** The page's one file system for the git library. */
export function getGitLibraryFs(): GitLibraryFs {
  libraryFs ??= forTheLibrary(createGitLibraryFs());
  return libraryFs;
}

/** Runs one git command with its own memo; its held objects are on disk when it has succeeded. */
export async function inCommand<T>(work: () => Promise<T>): Promise<T> {
  const state: CommandMemo = {
    answers: new Map(),
    preread: new Map(),
    library: {},
    indexTimes: new Map(),
    objects: new Map(),
    objectBytes: 0,
    flushing: Promise.resolve(),
    objectsUnasked: false,
    skipped: new Set(),
    objectsAhead: 0,
  };
  memo = state;
  try {
    const result = await work();
    await flushObjects(state);
    return result;
  } finally {
    memo = null;
  }
}

/** The library's cache for the running command. */
export const commandCache = (): object => memo?.library ?? {};

/** The work-tree entries the running command left out of its listings, as absolute paths. */
export const skippedEntries = (): string[] => [...(memo?.skipped ?? [])];

/**
 * From here to the end of the running command, a loose object that it
 * neither wrote nor asked for is taken to be missing without asking the host;
 * the objects it writes are then checked for in batches before they are
 * written. Only for commands whose sole use of such a test is to skip
 * writing an object that exists.
 */
export function takeUnknownObjectsForMissing(): void {
  if (memo) memo.objectsUnasked = true;
}

// The ignore files that decide about `paths` (one in each folder from the
// work tree's top down to theirs), read in batches: the library reads them
// again for every path it tests.
async function prereadIgnoreFiles(state: CommandMemo, workTree: string, paths: string[]): Promise<void> {
  const top = workTree.replace(/\/+$/, "");
  const files = new Set<string>();
  for (const path of paths) {
    if (!path.startsWith(`${top}/`)) continue;
    for (let folder = parentOf(path); folder.length >= top.length; folder = parentOf(folder)) files.add(`${folder}/.gitignore`);
  }
  const asked = [...files].filter((file) => !isRefusedPath(file) && !state.answers.get(file)?.has("readFile utf8"));
  for (let start = 0; start < asked.length; start += fsClient.LARGEST_BATCH) {
    const batch = asked.slice(start, start + fsClient.LARGEST_BATCH);
    const read = await enqueue(() => fsClient.readTextFiles(batch));
    read.forEach((answer, index) => {
      const file = batch[index]!;
      if ("text" in answer) {
        answersOf(state, file).set("readFile utf8", Promise.resolve(answer.text));
        return;
      }
      // Only a missing file is kept; any other failure is the library's to meet.
      const failure = classifyFsFailure(answer.error, file);
      if (isMissing(failure)) answersOf(state, file).set("readFile utf8", rejected(failure));
    });
  }
}

/** A failure kept as an answer, not reported as unhandled while it waits. */
function rejected(failure: unknown): Promise<never> {
  const answer = Promise.reject(failure instanceof Error ? failure : new Error(failureText(failure)));
  answer.catch(() => undefined);
  return answer;
}

/** What a path is, as `preread` found it. */
export type PrereadEntry = { kind: "file"; stat: GitStat } | { kind: "folder" | "link" | "missing" | "refused" } | { kind: "failed"; failure: unknown };

/**
 * Asks for the lstat of every path and the bytes of every regular file among
 * them in batches, for the running command's library calls to find. Each
 * file's bytes are handed out once.
 */
export async function preread(paths: string[], workTree?: string): Promise<PrereadEntry[]> {
  const state = memo;
  if (state && workTree) await prereadIgnoreFiles(state, workTree, paths);
  const entries: PrereadEntry[] = paths.map((path) => (isRefusedPath(path) ? { kind: "refused" } : { kind: "missing" }));
  const asked = paths.filter((_, index) => entries[index]!.kind !== "refused");
  const answers = await lstatMany(asked);
  const files: Array<{ path: string; size: number }> = [];
  let next = 0;
  paths.forEach((path, index) => {
    if (entries[index]!.kind === "refused") return;
    const answer = answers[next++]!;
    if ("failure" in answer) {
      entries[index] = isMissing(answer.failure) ? { kind: "missing" } : { kind: "failed", failure: answer.failure };
      return;
    }
    const { stat } = answer;
    if (state) answersOf(state, path).set("lstat", Promise.resolve(stat));
    if (stat.isSymbolicLink()) entries[index] = { kind: "link" };
    else if (stat.isDirectory()) entries[index] = { kind: "folder" };
    else {
      entries[index] = { kind: "file", stat };
      if (stat.size <= LARGEST_READ_BYTES) files.push({ path, size: stat.size });
    }
  });
  if (!state) return entries;
  let batch: typeof files = [];
  let bytes = 0;
  const readBatch = async () => {
    const paths = batch.map((file) => file.path);
    batch = [];
    bytes = 0;
    const read = await enqueue(() => fsClient.readFiles(paths));
    // A file that could not be read is left to the library, which reports it as it would.
    read.forEach((answer, index) => "bytes" in answer && state.preread.set(paths[index]!, answer.bytes));
  };
  for (const file of files) {
    if (batch.length === fsClient.LARGEST_BATCH || (batch.length > 0 && bytes + file.size > LARGEST_READ_BYTES)) await readBatch();
    batch.push(file);
    bytes += file.size;
  }
  if (batch.length > 0) await readBatch();
  return entries;
}

/**
 * Reads the loose objects of `oids` in `gitdir` in batches, for the running
 * command's library calls to find; an object not found loose (packed) is
 * remembered as missing. Objects never change, so each is kept to the end of
 * the command, up to a budget past which the library reads them itself.
 */
export async function prereadObjects(gitdir: string, oids: string[]): Promise<void> {
  const state = memo;
  if (!state) return;
  const paths = [...new Set(oids)].map((oid) => `${gitdir}/objects/${oid.slice(0, 2)}/${oid.slice(2)}`).filter((path) => !state.objects.has(path) && !state.answers.get(path)?.has("readFile bytes"));
  for (let start = 0; start < paths.length && state.objectsAhead < LARGEST_OBJECTS_AHEAD; start += fsClient.LARGEST_BATCH) {
    const batch = paths.slice(start, start + fsClient.LARGEST_BATCH);
    const read = await enqueue(() => fsClient.readFiles(batch));
    read.forEach((answer, index) => {
      const path = batch[index]!;
      if ("bytes" in answer) {
        state.objectsAhead += answer.bytes.length;
        answersOf(state, path).set("readFile bytes", Promise.resolve(answer.bytes));
        return;
      }
      const failure = classifyFsFailure(answer.error, path);
      if (isMissing(failure)) answersOf(state, path).set("readFile bytes", rejected(failure));
    });
  }
}
