import { GitNativeError, normalizePosix, serializeJson } from "../format";
import { isMissingFailure, type GitNativeFs } from "../fs";

/**
 * Refuses a write whose folder is reached through a symbolic link below the
 * root: a link in a project from someone else could lead the write anywhere.
 * Gives whether the whole folder exists already.
 */
async function checkFolderInsideRoot(fs: GitNativeFs, root: string, folder: string): Promise<boolean> {
  const base = normalizePosix(root).replace(/\/$/, "");
  const target = normalizePosix(folder).replace(/\/$/, "");
  if (target === base) return true;
  const relative = fs.relative(base, target);
  if (!target.startsWith(`${base}/`)) throw new GitNativeError("PATH_ESCAPE", `Path escapes collection root: ${relative}`, { path: relative });
  let current = base;
  for (const segment of target.slice(base.length + 1).split("/")) {
    current = `${current}/${segment}`;
    let kind;
    try {
      kind = await fs.lstat(current);
    } catch (failure) {
      if (isMissingFailure(failure)) return false;
      throw failure;
    }
    if (kind.isSymlink) throw new GitNativeError("PATH_ESCAPE", `Path escapes collection root: ${relative}`, { path: relative });
  }
  return true;
}

/** Makes a folder of the workspace folder `root` (with its missing ancestors), never through a link. */
export async function ensureFolder(fs: GitNativeFs, root: string, folder: string): Promise<void> {
  if (!(await checkFolderInsideRoot(fs, root, folder))) await fs.mkdir(folder, { recursive: true });
}

/**
 * Writes one file of the workspace folder `root`. The host replaces the file
 * whole (a temporary file, synced, renamed over the target), so a crash at
 * any moment leaves the old text or the new; the target is never removed
 * first, and a failed write is reported, never retried in place.
 */
export async function atomicWriteFile(fs: GitNativeFs, path: string, text: string, root: string): Promise<void> {
  const folder = fs.dirname(path);
  if (folder !== "") await ensureFolder(fs, root, folder);
  await fs.writeFile(path, text);
}

export function atomicWriteJson(fs: GitNativeFs, path: string, value: unknown, root: string): Promise<void> {
  return atomicWriteFile(fs, path, serializeJson(value), root);
}

// The host's temporary files are ".NAME.tmp-" and six characters.
const TEMPORARY_FILE = /^\..+\.tmp-[A-Za-z0-9]{6}$/;

/**
 * Removes the temporary files that a writer killed mid-write left in the
 * folder tree below `root`, for when a project is opened. Links are not
 * followed.
 */
export async function removeStaleTemporaryFiles(fs: GitNativeFs, root: string): Promise<string[]> {
  const removed: string[] = [];
  const visit = async (folder: string) => {
    for (const entry of await fs.readDir(folder)) {
      const path = fs.join(folder, entry.name);
      if (entry.isSymlink) continue;
      if (entry.isDirectory) await visit(path);
      else if (TEMPORARY_FILE.test(entry.name)) {
        await fs.remove(path);
        removed.push(path);
      }
    }
  };
  await visit(root);
  return removed;
}
