import { draftToRequestRow } from "../../foundation/db";
import type { FolderRecord, RequestRecord } from "../../foundation/model";
import type { ProjectTreeRows } from "./projectLayer";
import { COLLECTIONS_DIR, filenameFromName } from "../format";
import { zelkRequestToDraft, type FolderNode, type WorkspaceGraph } from "../workspace";

const isoTime = (text: string | undefined): number | null => {
  if (!text) return null;
  const time = Date.parse(text);
  return Number.isNaN(time) ? null : time;
};

/** The rows the collections slice, the tree and the editor work on, built from a read of a workspace folder. */
export function graphToCollectionTree(graph: WorkspaceGraph, options: { workspaceId?: string } = {}): ProjectTreeRows {
  const now = Date.now();
  const workspaceId = options.workspaceId ?? "fs-workspace";
  const { source, workspace } = graph;
  const rootId = workspace.id;
  const folders: FolderRecord[] = [
    {
      id: rootId,
      workspace_id: workspaceId,
      parent_id: null,
      name: workspace.name,
      sort_order: 0,
      created_at: now,
      updated_at: now,
      source_kind: "filesystem",
      source_path: source.rootPath,
      sync_status: source.syncStatus ?? "synced",
      last_synced_at: source.lastSyncedAt ?? now,
      source: { kind: "filesystem", rootPath: source.rootPath, syncStatus: source.syncStatus, lastSyncedAt: source.lastSyncedAt },
      description: workspace.description ?? "",
    },
  ];
  const requests: RequestRecord[] = [];
  const walk = (folder: FolderNode, parentId: string) => {
    for (const child of folder.folders) {
      folders.push({
        id: child.id,
        workspace_id: workspaceId,
        parent_id: parentId,
        name: child.name,
        sort_order: child.seq ?? 0,
        created_at: now,
        updated_at: now,
        source_kind: "filesystem",
        source_path: child.relativePath,
        description: child.meta.description ?? "",
      });
      walk(child, child.id);
    }
    for (const node of folder.requests) {
      const row = draftToRequestRow(zelkRequestToDraft(node.request, { collectionId: parentId }));
      const document = node.request;
      requests.push({
        ...row,
        sort_order: document.seq ?? row.sort_order,
        created_at: isoTime(document.createdAt) ?? row.created_at,
        updated_at: isoTime(document.updatedAt) ?? row.updated_at,
        source_kind: "filesystem",
        source_path: node.relativePath,
        sync_status: "synced",
      });
    }
  };
  walk(graph.collectionsRoot, rootId);
  return { folders, requests, rootFolderId: rootId };
}

/** The directory, relative to the workspace folder, that holds a folder row's files. */
export function folderRelativePath(folders: readonly FolderRecord[], folderId: string | null | undefined): string {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const folder = folderId ? byId.get(folderId) : undefined;
  if (!folder || folder.parent_id === null) return COLLECTIONS_DIR;
  const path = folder.source_path ?? "";
  if (path === COLLECTIONS_DIR || path.startsWith(`${COLLECTIONS_DIR}/`)) return path;
  // A folder made in the database has no path yet: its names from the top.
  const names: string[] = [];
  const seen = new Set<string>();
  for (let current: FolderRecord | undefined = folder; current && current.parent_id !== null && !seen.has(current.id); current = byId.get(current.parent_id)) {
    seen.add(current.id);
    names.unshift(filenameFromName(current.name));
  }
  return names.length > 0 ? `${COLLECTIONS_DIR}/${names.join("/")}` : COLLECTIONS_DIR;
}
