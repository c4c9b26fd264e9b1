import { DEFAULT_WORKSPACE_ID, DEFAULT_WORKSPACE_NAME, getDb, withTransaction } from "../db";
import type { SqlDatabase } from "../host";
import { newId, type WorkspaceRecord } from "../model";

export const WORKSPACE_NAME_REQUIRED = "Workspace name is required";
export const WORKSPACE_NOT_FOUND = "Workspace not found";
export const LAST_WORKSPACE = "Cannot delete the last workspace";

export function workspaceExistsMessage(name: string): string {
  return `Workspace "${name}" already exists`;
}

// The workspace rows go through the page's one handle, so their statements
// queue with every other statement of the page and never land inside
// another operation's transaction.
export function getWorkspaceDb(): Promise<SqlDatabase> {
  return getDb();
}

interface WorkspaceRow {
  id: string;
  name: string;
  created_at: number;
}

export function workspaceRowToRecord(row: WorkspaceRow): WorkspaceRecord {
  return { id: row.id, name: row.name, created_at: row.created_at };
}

const INSERT_WORKSPACE = "INSERT INTO workspaces (id, name, created_at) VALUES (?, ?, ?)";

export async function ensureDefaultWorkspaceRow(): Promise<WorkspaceRecord> {
  const db = await getWorkspaceDb();
  const rows = await db.select<WorkspaceRow>("SELECT * FROM workspaces WHERE id = ? LIMIT 1", [DEFAULT_WORKSPACE_ID]);
  if (rows.length > 0) return workspaceRowToRecord(rows[0]);
  const record = { id: DEFAULT_WORKSPACE_ID, name: DEFAULT_WORKSPACE_NAME, created_at: Date.now() };
  await db.execute(INSERT_WORKSPACE, [record.id, record.name, record.created_at]);
  return record;
}

/** Every workspace, oldest first; the default one is re-created when missing. */
export async function listWorkspaces(): Promise<WorkspaceRecord[]> {
  const db = await getWorkspaceDb();
  const read = () => db.select<WorkspaceRow>("SELECT * FROM workspaces ORDER BY created_at ASC");
  let rows = await read();
  // Usually the default workspace is there and one read is enough.
  if (!rows.some((row) => row.id === DEFAULT_WORKSPACE_ID)) {
    await ensureDefaultWorkspaceRow();
    rows = await read();
  }
  return rows.map(workspaceRowToRecord);
}

export async function getWorkspaceById(id: string): Promise<WorkspaceRecord | null> {
  const db = await getWorkspaceDb();
  const rows = await db.select<WorkspaceRow>("SELECT * FROM workspaces WHERE id = ? LIMIT 1", [id]);
  return rows.length > 0 ? workspaceRowToRecord(rows[0]) : null;
}

export async function createWorkspaceRow(name: string): Promise<WorkspaceRecord> {
  const trimmed = name.trim();
  if (!trimmed) throw WORKSPACE_NAME_REQUIRED;
  const db = await getWorkspaceDb();
  const clash = await db.select("SELECT id FROM workspaces WHERE lower(name) = lower(?) LIMIT 1", [trimmed]);
  if (clash.length > 0) throw workspaceExistsMessage(trimmed);
  const record = { id: newId(), name: trimmed, created_at: Date.now() };
  await db.execute(INSERT_WORKSPACE, [record.id, record.name, record.created_at]);
  return record;
}

export async function renameWorkspaceRow(id: string, name: string): Promise<WorkspaceRecord> {
  const trimmed = name.trim();
  if (!trimmed) throw WORKSPACE_NAME_REQUIRED;
  const existing = await getWorkspaceById(id);
  if (!existing) throw WORKSPACE_NOT_FOUND;
  const db = await getWorkspaceDb();
  const clash = await db.select("SELECT id FROM workspaces WHERE lower(name) = lower(?) AND id != ? LIMIT 1", [trimmed, id]);
  if (clash.length > 0) throw workspaceExistsMessage(trimmed);
  await db.execute("UPDATE workspaces SET name = ? WHERE id = ?", [trimmed, id]);
  return { id, name: trimmed, created_at: existing.created_at };
}

/** How many folders (nested ones included) and environments a workspace holds. */
export async function countWorkspaceContents(id: string): Promise<{ collections: number; environments: number }> {
  const db = await getWorkspaceDb();
  const count = async (query: string) => {
    const rows = await db.select<{ c?: number }>(query, [id]);
    return Number(rows[0]?.c ?? 0);
  };
  return {
    collections: await count("SELECT COUNT(*) as c FROM collections WHERE workspace_id = ?"),
    environments: await count("SELECT COUNT(*) as c FROM environments WHERE workspace_id = ?"),
  };
}

/**
 * Deletes a workspace with all of its data. The statements run in one
 * transaction, so a failure part-way leaves the workspace whole.
 */
export async function deleteWorkspaceRow(id: string): Promise<void> {
  const workspaces = await listWorkspaces();
  if (workspaces.length <= 1) throw LAST_WORKSPACE;
  if (!workspaces.some((workspace) => workspace.id === id)) throw WORKSPACE_NOT_FOUND;
  await withTransaction(async (db) => {
    await db.execute("DELETE FROM requests WHERE collection_id IN (SELECT id FROM collections WHERE workspace_id = ?)", [id]);
    await db.execute("DELETE FROM collections WHERE workspace_id = ?", [id]);
    await db.execute("DELETE FROM environments WHERE workspace_id = ?", [id]);
    // Older schemas may lack these tables' workspace column; their rows then stay.
    await ignoringFailure(db, "DELETE FROM history WHERE workspace_id = ?", id);
    await ignoringFailure(db, "DELETE FROM cookies WHERE workspace_id = ?", id);
    await db.execute("DELETE FROM workspaces WHERE id = ?", [id]);
  });
}

// Inside a transaction a failed statement must not abort the rest, so it runs
// under a savepoint that is rolled back on failure.
async function ignoringFailure(db: SqlDatabase, query: string, id: string): Promise<void> {
  await db.execute("SAVEPOINT optional_delete");
  try {
    await db.execute(query, [id]);
    await db.execute("RELEASE optional_delete");
  } catch {
    await db.execute("ROLLBACK TO optional_delete");
    await db.execute("RELEASE optional_delete");
  }
}
