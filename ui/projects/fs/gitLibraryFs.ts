import { fsClient, type FileInfo, type LstatRead } from "../../foundation/host";
import { normalizePosix } from "../format";
import { classifyFsFailure, FsError } from "./errors";
import { enqueue, enqueueBatched, type BatchAnswer } from "./queue";

/** The stat record the git library reads: the host's own lstat or stat fields. */
export interface GitStat {
  type: "file" | "dir";
  mode: number;
  size: number;
  ino: number;
  dev: number;
  uid: number;
  gid: number;
  mtimeMs: number;
  ctimeMs: number;
  // Git's index keeps whole nanoseconds; with milliseconds alone every entry
  // would differ from what the git command line wrote and sees.
  mtimeSeconds: number;
  mtimeNanoseconds: number;
  ctimeSeconds: number;
  ctimeNanoseconds: number;
  isFile(): boolean;
  isDirectory(): boolean;
  isSymbolicLink(): boolean;
}

type Encoding = string | { encoding?: string | null } | null | undefined;

export interface GitLibraryFsPromises {
  readFile(path: string, options?: Encoding): Promise<string | Uint8Array>;
  writeFile(path: string, data: string | Uint8Array, options?: unknown): Promise<void>;
  unlink(path: string): Promise<void>;
  readdir(path: string): Promise<string[]>;
  mkdir(path: string, options?: { recursive?: boolean } | number): Promise<void>;
  rmdir(path: string): Promise<void>;
  stat(path: string): Promise<GitStat>;
  lstat(path: string): Promise<GitStat>;
  readlink(path: string, options?: Encoding): Promise<string | Uint8Array>;
  symlink(target: string, path: string): Promise<void>;
  chmod(path: string, mode: number): Promise<void>;
  rename(oldPath: string, newPath: string): Promise<void>;
  exists(path: string): Promise<boolean>;
}

/** The file system in the shape the git library expects: its operations under `promises`. */
export interface GitLibraryFs {
  promises: GitLibraryFsPromises;
}

const encodingOf = (options: Encoding) => (typeof options === "string" ? options : (options?.encoding ?? undefined));

// A segment that names the repository's folder in another spelling
// (".GIT", ".git.", ".git "), which some file systems treat as the same
// folder, or that climbs out with "..". The folder's exact name ".git" is
// how the library reaches the repository and stays allowed.
function isRefusedSegment(segment: string): boolean {
  if (segment === "..") return true;
  const folded = segment.toLowerCase().replace(/[. ]+$/, "");
  return folded === ".git" && segment !== ".git";
}

/** Whether every operation here refuses the path (see `isRefusedSegment`). */
export const isRefusedPath = (path: string): boolean => normalizePosix(path).split("/").some(isRefusedSegment);

function checkPath(path: string): string {
  if (isRefusedPath(path)) {
    throw new FsError("EINVAL", `EINVAL: refused path with a ".." or ".git"-like segment: ${path}`);
  }
  return path;
}

/** Runs one host operation in the queue, its failure named by errno. */
function queued<T>(path: string, operation: (path: string) => Promise<T>): Promise<T> {
  return enqueue(async () => {
    checkPath(path);
    try {
      return await operation(path);
    } catch (failure) {
      throw classifyFsFailure(failure, path);
    }
  });
}

const seconds = (milliseconds: number) => Math.floor(milliseconds / 1000);

export function toGitStat(info: FileInfo): GitStat {
  const now = Date.now();
  const mtime = info.mtime ?? now;
  const ctime = info.ctime ?? mtime;
  const nanos = (milliseconds: number, given: number | null | undefined) => given ?? (milliseconds - seconds(milliseconds) * 1000) * 1_000_000;
  const isDirectory = info.isDirectory === true;
  return {
    type: isDirectory ? "dir" : "file",
    mode: info.mode ?? (isDirectory ? 0o40755 : 0o100644),
    size: info.size ?? 0,
    ino: info.ino ?? 0,
    dev: info.dev ?? 0,
    uid: info.uid ?? 0,
    gid: info.gid ?? 0,
    mtimeMs: mtime,
    ctimeMs: ctime,
    mtimeSeconds: seconds(mtime),
    mtimeNanoseconds: nanos(mtime, info.mtimeNanos),
    ctimeSeconds: seconds(ctime),
    ctimeNanoseconds: nanos(ctime, info.ctimeNanos),
    isFile: () => info.isFile === true,
    isDirectory: () => isDirectory,
    isSymbolicLink: () => info.isSymlink === true,
  };
}

const encoder = new TextEncoder();

async function lstatAlone(path: string): Promise<BatchAnswer<GitStat>> {
  try {
    return { value: toGitStat(await fsClient.lstat(path)) };
  } catch (failure) {
    return { failure: classifyFsFailure(failure, path) };
  }
}

// The library stats every file of a folder at once while it walks the work
// tree; those calls go to the host together.
async function lstatTogether(paths: string[]): Promise<Array<BatchAnswer<GitStat>>> {
  if (paths.length === 1) return [await lstatAlone(paths[0]!)];
  let answers: LstatRead[];
  try {
    answers = await fsClient.lstatPaths(paths);
  } catch {
    // One refused path refuses the whole call: each path is asked alone, so
    // each gets its own answer.
    const alone: Array<BatchAnswer<GitStat>> = [];
    for (const path of paths) alone.push(await lstatAlone(path));
    return alone;
  }
  return answers.map((answer, index) => ("info" in answer ? { value: toGitStat(answer.info) } : { failure: classifyFsFailure(answer.error, paths[index]!) }));
}

export function createGitLibraryFs(): GitLibraryFs {
  const promises: GitLibraryFsPromises = {
    readFile: (path, options) => queued<string | Uint8Array>(path, (at) => (encodingOf(options) === "utf8" ? fsClient.readTextFile(at) : fsClient.readFile(at))),
    writeFile: (path, data) => queued(path, (at) => (typeof data === "string" ? fsClient.writeTextFile(at, data) : fsClient.writeFile(at, data))),
    unlink: (path) => queued(path, (at) => fsClient.remove(at)),
    readdir: (path) => queued(path, async (at) => (await fsClient.readDir(at)).map((entry) => entry.name)),
    mkdir: (path, options) => queued(path, (at) => fsClient.mkdir(at, { recursive: typeof options === "object" && options?.recursive === true })),
    rmdir: (path) => queued(path, (at) => fsClient.remove(at)),
    stat: (path) => queued(path, async (at) => toGitStat(await fsClient.stat(at))),
    lstat: (path) => {
      try {
        checkPath(path);
      } catch (refusal) {
        return Promise.reject(refusal);
      }
      return enqueueBatched("lstat", path, fsClient.LARGEST_BATCH, lstatTogether);
    },
    readlink: (path, options) =>
      queued(path, async (at) => {
        const target = await fsClient.readlink(at);
        return encodingOf(options) === "buffer" ? encoder.encode(target) : target;
      }),
    // A link written from a repository could point anywhere on the machine.
    symlink: (_target, path) => Promise.reject(new FsError("EINVAL", `EINVAL: symbolic links are not created here, so this file was left out: ${path}`)),
    chmod: () => Promise.resolve(),
    rename: (oldPath, newPath) =>
      enqueue(async () => {
        checkPath(oldPath);
        checkPath(newPath);
        try {
          await fsClient.rename(oldPath, newPath);
        } catch (failure) {
          throw classifyFsFailure(failure, oldPath);
        }
      }),
    exists: (path) => enqueue(async () => fsClient.exists(checkPath(path))),
  };
  // The git library looks for an enumerable `promises` member.
  return { promises };
}
