import type { FolderRecord, RequestRecord } from "../../foundation/model";

type Ordered = { sort_order: number; created_at: number };

function byPlace(a: Ordered, b: Ordered): number {
  return a.sort_order - b.sort_order || a.created_at - b.created_at;
}

export type TreeItemType = "folder" | "request";

/** One shown row of the tree, in display order. */
export type TreeRow =
  | { type: "folder"; folder: FolderRecord; depth: number; open: boolean; guides: boolean[] }
  | { type: "request"; request: RequestRecord; depth: number; guides: boolean[] };

export interface TreeIndex {
  /** Child folders of each parent (null: the collections), sorted. */
  folderChildren: Map<string | null, FolderRecord[]>;
  /** Requests of each folder (null: without a folder), sorted. */
  requestChildren: Map<string | null, RequestRecord[]>;
}

export function indexTree(folders: readonly FolderRecord[], requests: readonly RequestRecord[]): TreeIndex {
  const folderChildren = new Map<string | null, FolderRecord[]>();
  const requestChildren = new Map<string | null, RequestRecord[]>();
  for (const folder of folders) {
    const key = folder.parent_id ?? null;
    (folderChildren.get(key) ?? folderChildren.set(key, []).get(key)!).push(folder);
  }
  for (const request of requests) {
    const key = request.collection_id ?? null;
    (requestChildren.get(key) ?? requestChildren.set(key, []).get(key)!).push(request);
  }
  for (const list of folderChildren.values()) list.sort(byPlace);
  for (const list of requestChildren.values()) list.sort(byPlace);
  return { folderChildren, requestChildren };
}

/**
 * The rows to show: collections, then requests without a folder; inside an
 * open folder its folders, then its requests. `guides[k]` says whether the
 * ancestor at level k (the last one being the row itself) has a later sibling.
 * Folders whose parent links loop are never reached from the top and so are
 * not shown; the visited set guards the walk all the same.
 */
export function visibleTreeRows(index: TreeIndex, openFolders: Readonly<Record<string, boolean>>): TreeRow[] {
  const rows: TreeRow[] = [];
  const visited = new Set<string>();
  const walk = (parentId: string | null, depth: number, outer: boolean[]) => {
    const folders = (index.folderChildren.get(parentId) ?? []).filter((folder) => !visited.has(folder.id));
    const requests = index.requestChildren.get(parentId) ?? [];
    const total = folders.length + requests.length;
    folders.forEach((folder, position) => {
      visited.add(folder.id);
      const guides = depth === 0 ? [] : [...outer, position < total - 1];
      const open = !!openFolders[folder.id];
      rows.push({ type: "folder", folder, depth, open, guides });
      if (open) walk(folder.id, depth + 1, guides);
    });
    requests.forEach((request, position) => {
      const guides = depth === 0 ? [] : [...outer, folders.length + position < total - 1];
      rows.push({ type: "request", request, depth, guides });
    });
  };
  walk(null, 0, []);
  return rows;
}

/** Follows parent links up to a folder without parent; null for a missing folder, a broken link or a loop. */
export function findCollectionId(folderId: string | null | undefined, folders: readonly Pick<FolderRecord, "id" | "parent_id">[]): string | null {
  if (!folderId) return null;
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const seen = new Set<string>();
  let current = byId.get(folderId);
  while (current && !seen.has(current.id)) {
    seen.add(current.id);
    if (!current.parent_id) return current.id;
    current = byId.get(current.parent_id);
  }
  return null;
}

/** The folder itself and its ancestors, nearest first; stops at a missing parent or a folder met twice. */
export function folderAncestry(folderId: string | null | undefined, folders: readonly FolderRecord[]): FolderRecord[] {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const chain: FolderRecord[] = [];
  const seen = new Set<string>();
  let current = folderId ? byId.get(folderId) : undefined;
  while (current && !seen.has(current.id)) {
    seen.add(current.id);
    chain.push(current);
    current = current.parent_id ? byId.get(current.parent_id) : undefined;
  }
  return chain;
}

/** Whether `folderId` is `ancestorId` or lies below it. */
export function isInSubtree(folderId: string | null, ancestorId: string, folders: readonly FolderRecord[]): boolean {
  return folderAncestry(folderId, folders).some((folder) => folder.id === ancestorId);
}
