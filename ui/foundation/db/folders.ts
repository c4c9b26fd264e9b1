import type { SqlDatabase } from "../host";
import { newId, type FolderRecord, type FolderSettings } from "../model";
import { getDb, withTransaction } from "./connection";
import { DEFAULT_WORKSPACE_ID } from "./constants";
import { folderSettingsToColumns } from "./folderSettings";
import { inSortOrder, moveAmongSiblingsSql, type SiblingOrder } from "./ordering";

export async function listFolders(workspaceId: string = DEFAULT_WORKSPACE_ID): Promise<FolderRecord[]> {
  const db = await getDb();
  return db.select<FolderRecord>("SELECT * FROM collections WHERE workspace_id = ? ORDER BY sort_order ASC", [workspaceId]);
}

export const INSERT_FOLDER_SQL =
  "INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)";

/** Creates a folder (a collection when it has no parent) that sorts after its siblings; gives the record built. */
export async function createFolderRow(name: string, parentId: string | null = null, workspaceId: string = DEFAULT_WORKSPACE_ID): Promise<FolderRecord> {
  const db = await getDb();
  const now = Date.now();
  const folder: FolderRecord = { id: newId(), workspace_id: workspaceId, parent_id: parentId, name, sort_order: now, created_at: now, updated_at: now };
  await db.execute(INSERT_FOLDER_SQL, [folder.id, folder.workspace_id, folder.parent_id, folder.name, folder.sort_order, folder.created_at, folder.updated_at]);
  return folder;
}

export async function renameFolderRow(folderId: string, name: string): Promise<void> {
  const db = await getDb();
  await db.execute("UPDATE collections SET name = ?, updated_at = ? WHERE id = ?", [name, Date.now(), folderId]);
}

/** Writes a folder's settings into its row (an "inherit" auth is stored as none) and gives the row. */
export async function saveFolderSettings(folderId: string, settings: Partial<FolderSettings>): Promise<FolderRecord> {
  const db = await getDb();
  const columns = folderSettingsToColumns(settings);
  await db.execute(
    "UPDATE collections SET description = ?, headers_json = ?, variables_json = ?, post_response_vars_json = ?, auth_type = ?, auth_json = ?, scripts_json = ?, presets_json = ?, updated_at = ? WHERE id = ?",
    [
      columns.description,
      columns.headers_json,
      columns.variables_json,
      columns.post_response_vars_json,
      columns.auth_type,
      columns.auth_json,
      columns.scripts_json,
      columns.presets_json,
      Date.now(),
      folderId,
    ],
  );
  const rows = await db.select<FolderRecord>("SELECT * FROM collections WHERE id = ?", [folderId]);
  if (rows.length === 0) throw new Error("Folder not found");
  return rows[0];
}

/**
 * A parent's child folders in order, without `excludeId`. The collections
 * (parent null) of every workspace, unless `workspaceId` narrows them to one.
 */
export async function listChildFolders(parentId: string | null, excludeId?: string | null, workspaceId?: string): Promise<FolderRecord[]> {
  return listChildFoldersOn(await getDb(), parentId, excludeId, workspaceId);
}

async function listChildFoldersOn(db: SqlDatabase, parentId: string | null, excludeId?: string | null, workspaceId?: string): Promise<FolderRecord[]> {
  let rows: FolderRecord[];
  if (parentId !== null) {
    rows = await db.select<FolderRecord>("SELECT * FROM collections WHERE parent_id = ? ORDER BY sort_order ASC, created_at ASC", [parentId]);
  } else if (workspaceId !== undefined) {
    rows = await db.select<FolderRecord>(
      "SELECT * FROM collections WHERE parent_id IS NULL AND workspace_id = ? ORDER BY sort_order ASC, created_at ASC",
      [workspaceId],
    );
  } else {
    rows = await db.select<FolderRecord>("SELECT * FROM collections WHERE parent_id IS NULL ORDER BY sort_order ASC, created_at ASC");
  }
  return excludeId == null ? rows : rows.filter((row) => row.id !== excludeId);
}

async function childFolderIds(db: SqlDatabase, folderId: string): Promise<string[]> {
  const rows = await db.select<{ id: string }>("SELECT id FROM collections WHERE parent_id = ?", [folderId]);
  return rows.map((row) => row.id);
}

/** The ids of every folder below `folderId`, depth first. Ends on cyclic parent links. */
export async function listDescendantFolderIds(folderId: string): Promise<string[]> {
  return listDescendantFolderIdsOn(await getDb(), folderId);
}

async function listDescendantFolderIdsOn(db: SqlDatabase, folderId: string): Promise<string[]> {
  const found: string[] = [];
  const visited = new Set([folderId]);
  const walk = async (id: string) => {
    for (const child of await childFolderIds(db, id)) {
      if (visited.has(child)) continue;
      visited.add(child);
      found.push(child);
      await walk(child);
    }
  };
  await walk(folderId);
  return found;
}

// Every folder below one, in one statement however deep the subtree; UNION
// (not UNION ALL) ends on cyclic parent links.
const BELOW_CTE = "below(id) AS (SELECT id FROM collections WHERE parent_id = ?1 UNION SELECT c.id FROM collections AS c JOIN below AS b ON c.parent_id = b.id)";
const IS_BELOW_SQL = `WITH RECURSIVE ${BELOW_CTE} SELECT 1 AS found FROM below WHERE id = ?2 LIMIT 1`;

// Collections (no parent) are siblings within their own workspace only; a
// move under one of the folder's own descendants is refused.
export const MOVE_FOLDER_SQL = moveAmongSiblingsSql("collections", "parent_id", {
  extraCtes: `${BELOW_CTE}, `,
  sameSiblings: " AND (?2 IS NOT NULL OR s.workspace_id = moved.workspace_id)",
  refuse: "EXISTS (SELECT 1 FROM below WHERE id = ?2)",
});

async function isBelow(db: SqlDatabase, candidateId: string, folderId: string): Promise<boolean> {
  return (await db.select(IS_BELOW_SQL, [folderId, candidateId])).length > 0;
}

export type FolderOrder = SiblingOrder<"parent_id">;

/**
 * Moves a folder under a new parent (null: among the collections of its own
 * workspace), before the sibling `beforeId` or last, and renumbers the
 * parent's children, all in one statement. Gives the parent's new order.
 */
export async function moveFolderRow(folderId: string, newParentId: string | null, beforeId: string | null): Promise<FolderOrder[]> {
  if (newParentId === folderId) throw new Error("Cannot move a folder into itself");
  const db = await getDb();
  const rows = await db.select<{ id: string; sort_order: number }>(MOVE_FOLDER_SQL, [folderId, newParentId, beforeId, Date.now()]);
  if (rows.length === 0) {
    // Nothing was written; only now ask which refusal it was.
    if (newParentId !== null && (await isBelow(db, newParentId, folderId))) throw new Error("Cannot move a folder into its descendant");
    throw new Error("Folder not found");
  }
  return inSortOrder(rows).map(({ id, sort_order }) => ({ id, parent_id: newParentId, sort_order }));
}

/**
 * Deletes a folder with every folder and request below it, in one
 * transaction; a collection's environments go with it through the schema's
 * cascade.
 */
export async function deleteFolderRow(folderId: string): Promise<void> {
  await withTransaction((db) => deleteFolderTreeOn(db, folderId));
}

export async function deleteFolderTreeOn(db: SqlDatabase, folderId: string): Promise<void> {
  const visited = new Set<string>();
  const remove = async (id: string) => {
    visited.add(id);
    for (const child of await childFolderIds(db, id)) {
      if (!visited.has(child)) await remove(child);
    }
    await db.execute("DELETE FROM requests WHERE collection_id = ?", [id]);
    await db.execute("DELETE FROM collections WHERE id = ?", [id]);
  };
  await remove(folderId);
}
