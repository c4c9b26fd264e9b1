import { REQUEST_EXT, bySeqThenName, normalizePosix, parseJson, resolveUnderRoot } from "../format";
import { isMissingFailure, type GitNativeFs, type NativeEntryKind } from "../fs";
import { readProjectText, requestNode, type FolderNode, type RequestNode, type WorkspaceGraph } from "../workspace";
import { forgetLastText, noteReadText, startPartialRead } from "./lastRead";

// The graph of the last whole read of the project, kept up to date with the
// page's own request writes, so that a change of a few request files by
// another program is read as those files alone rather than the whole folder.
let cached: WorkspaceGraph | null = null;

export function rememberGraph(graph: WorkspaceGraph): void {
  cached = graph;
}

/** After a write the cache cannot follow (a new folder, a request saved by a whole read). */
export function forgetGraph(): void {
  cached = null;
}

const relativeTo = (root: string, path: string): string | null => {
  const base = normalizePosix(root).replace(/\/$/, "");
  const normal = normalizePosix(path);
  return normal.startsWith(`${base}/`) ? normal.slice(base.length + 1) : null;
};

/** The folder of a read workspace at a relative path. */
export function folderAt(folder: FolderNode, relativePath: string): FolderNode | null {
  if (folder.relativePath === relativePath) return folder;
  for (const child of folder.folders) {
    const found = folderAt(child, relativePath);
    if (found) return found;
  }
  return null;
}

function placeRequest(folder: FolderNode, node: RequestNode | null, relativePath: string): void {
  const others = folder.requests.filter((request) => request.relativePath !== relativePath);
  folder.requests = bySeqThenName(node ? [...others, node] : others, (request) => request.request.seq, (request) => request.name);
}

interface RequestChange {
  folder: FolderNode;
  relativePath: string;
}

/** The request files among changed paths, or null when any change is something else (a folder, settings, environments). */
function requestChanges(graph: WorkspaceGraph, paths: readonly string[]): RequestChange[] | null {
  const changes = new Map<string, RequestChange>();
  for (const path of paths) {
    const relative = relativeTo(graph.source.rootPath, path);
    if (relative === null) return null;
    const slash = relative.lastIndexOf("/");
    const fileName = relative.slice(slash + 1);
    // The reader skips dot entries: an editor's swap file or a writer's temporary file changes nothing.
    if (fileName.startsWith(".")) continue;
    if (!fileName.toLowerCase().endsWith(REQUEST_EXT) || slash < 0) return null;
    const folder = folderAt(graph.collectionsRoot, relative.slice(0, slash));
    if (!folder) return null;
    changes.set(relative, { folder, relativePath: relative });
  }
  return [...changes.values()];
}

/**
 * The project after another program changed `paths`: read again only where
 * those are request files of known folders, else null (the caller reads the
 * whole folder). A file that does not parse fails as a whole read would.
 */
export async function rereadChangedRequests(fs: GitNativeFs, root: string, paths: readonly string[]): Promise<WorkspaceGraph | null> {
  const graph = cached;
  if (!graph || normalizePosix(graph.source.rootPath) !== normalizePosix(root) || paths.length === 0) return null;
  const changes = requestChanges(graph, paths);
  if (!changes) return null;
  const found: Array<RequestChange & { path: string; kind: NativeEntryKind | null }> = [];
  for (const change of changes) {
    const path = resolveUnderRoot(root, change.relativePath, fs.join);
    let kind: NativeEntryKind | null;
    try {
      kind = await fs.lstat(path);
    } catch (failure) {
      if (!isMissingFailure(failure)) throw failure;
      kind = null;
    }
    // A new folder whose name ends like a request file is a folder to the reader.
    if (kind?.isDirectory && !kind.isSymlink) return null;
    found.push({ ...change, path, kind });
  }
  const next: WorkspaceGraph = structuredClone(graph);
  startPartialRead();
  for (const { folder: known, relativePath, path, kind } of found) {
    const folder = folderAt(next.collectionsRoot, known.relativePath)!;
    if (!kind || !kind.isFile || kind.isSymlink) {
      // A link is never followed, so a request file replaced by one is gone.
      placeRequest(folder, null, relativePath);
      forgetLastText(path);
      continue;
    }
    const text = await readProjectText(fs, root, path);
    placeRequest(folder, requestNode(graph.workspace.id, relativePath, parseJson(text, path)), relativePath);
    noteReadText(path, text);
  }
  next.source.lastSyncedAt = Date.now();
  cached = next;
  return next;
}

/** Follows the page's own write of a request file in the cached graph. */
export function noteWrittenRequest(root: string, relativePath: string, document: unknown): void {
  const graph = cached;
  if (!graph || normalizePosix(graph.source.rootPath) !== normalizePosix(root)) return;
  const slash = relativePath.lastIndexOf("/");
  const folder = slash < 0 ? null : folderAt(graph.collectionsRoot, relativePath.slice(0, slash));
  if (!folder) {
    cached = null;
    return;
  }
  try {
    placeRequest(folder, requestNode(graph.workspace.id, relativePath, document), relativePath);
  } catch {
    cached = null;
  }
}
