import { GitNativeError, LARGEST_PROJECT_FILE_BYTES, normalizePosix, serializeJson } from "../format";
import { isMissingFailure, type GitNativeFs, type NativeDirEntry } from "../fs";
import { tooLargeMessage } from "./reader";

/**
 * Folders below a root already found to be plain folders (no link) during
 * one write of many files, so each is looked at once per write, not once per
 * file. With `listings`, a folder's children are looked at in one listing of
 * the folder rather than one by one.
 */
export type CheckedFolders = Set<string> & { listings?: Map<string, Map<string, NativeDirEntry> | null> };

/** Checked folders that list a folder once to look at all of its children. */
export function checkedFoldersByListing(): CheckedFolders {
  return Object.assign(new Set<string>(), { listings: new Map<string, Map<string, NativeDirEntry> | null>() });
}

// The children of a checked folder by name; null when it cannot be listed,
// and each child is then looked at on its own.
async function listingOf(fs: GitNativeFs, folder: string, checked: CheckedFolders): Promise<Map<string, NativeDirEntry> | null> {
  const listings = checked.listings;
  if (!listings) return null;
  let listing = listings.get(folder);
  if (listing === undefined) {
    try {
      listing = new Map((await fs.readDir(folder)).map((entry) => [entry.name, entry]));
    } catch {
      listing = null;
    }
    listings.set(folder, listing);
  }
  return listing;
}

/**
 * Makes a folder of the workspace folder `root` (with its missing ancestors),
 * never through a link: a write whose folder is reached through a symbolic
 * link below the root is refused, as a link in a project from someone else
 * could lead the write anywhere. Missing folders are made one level at a time
 * inside a folder already checked (the host makes each in the folder it holds
 * open, through no link), so what is made needs no second look.
 */
export async function ensureFolder(fs: GitNativeFs, root: string, folder: string, checked: CheckedFolders = new Set()): Promise<void> {
  const base = normalizePosix(root).replace(/\/$/, "");
  const target = normalizePosix(folder).replace(/\/$/, "");
  if (target === base) return;
  const relative = fs.relative(base, target);
  const escapes = () => new GitNativeError("PATH_ESCAPE", `Path escapes collection root: ${relative}`, { path: relative });
  if (!target.startsWith(`${base}/`)) throw escapes();
  let current = base;
  let missing = false;
  for (const segment of target.slice(base.length + 1).split("/")) {
    const parent = current;
    current = `${current}/${segment}`;
    if (checked.has(current)) continue;
    if (!missing) {
      let kind: { isSymlink: boolean } | undefined;
      const listing = await listingOf(fs, parent, checked);
      if (listing) kind = listing.get(segment);
      else {
        try {
          kind = await fs.lstat(current);
        } catch (failure) {
          if (!isMissingFailure(failure)) throw failure;
        }
      }
      if (kind?.isSymlink) throw escapes();
      if (kind) {
        checked.add(current);
        continue;
      }
      missing = true;
    }
    try {
      await fs.mkdir(current);
      // What was just made holds nothing yet.
      checked.listings?.get(parent)?.set(segment, { name: segment, isDirectory: true, isSymlink: false });
      checked.listings?.set(current, new Map());
    } catch (failure) {
      if (!String(failure).startsWith("EEXIST:")) throw failure;
      // Made by someone else meanwhile: looked at like any folder found.
      if ((await fs.lstat(current)).isSymlink) throw escapes();
      missing = false;
    }
    checked.add(current);
  }
}

const utf8Length = (text: string) => (text.length * 3 <= LARGEST_PROJECT_FILE_BYTES ? text.length : new TextEncoder().encode(text).length);

/** The page writes no file it would decline to read back. */
export function refuseTooLargeFiles(root: string, files: ReadonlyArray<{ path: string; text: string }>): void {
  for (const file of files) refuseTooLarge(root, file.path, file.text);
}

function refuseTooLarge(root: string, path: string, text: string): void {
  if (utf8Length(text) <= LARGEST_PROJECT_FILE_BYTES) return;
  const base = normalizePosix(root).replace(/\/$/, "");
  const normal = normalizePosix(path);
  const relative = normal.startsWith(`${base}/`) ? normal.slice(base.length + 1) : normal;
  throw new GitNativeError("FILE_TOO_LARGE", tooLargeMessage(relative, "was not written"), { path: relative });
}

/**
 * Writes one file of the workspace folder `root`. The host replaces the file
 * whole (a temporary file, synced, renamed over the target), so a crash at
 * any moment leaves the old text or the new; the target is never removed
 * first, and a failed write is reported, never retried in place.
 */
export async function atomicWriteFile(fs: GitNativeFs, path: string, text: string, root: string): Promise<void> {
  refuseTooLarge(root, path, text);
  const folder = fs.dirname(path);
  if (folder !== "") await ensureFolder(fs, root, folder);
  await fs.writeFile(path, text);
}

/**
 * Writes many files of the workspace folder `root`, each replaced whole as
 * `atomicWriteFile` replaces one. Every folder is checked (and made) before
 * the first file is written; the host then writes a few hundred files per
 * call side by side.
 */
export async function atomicWriteFiles(fs: GitNativeFs, root: string, files: Array<{ path: string; text: string }>, checked: CheckedFolders = new Set()): Promise<void> {
  refuseTooLargeFiles(root, files);
  const folders = new Set(files.map((file) => fs.dirname(file.path)).filter((folder) => folder !== ""));
  for (const folder of folders) await ensureFolder(fs, root, folder, checked);
  await fs.writeFiles(files);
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
