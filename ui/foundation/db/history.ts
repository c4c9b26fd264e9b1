import { newId, type HistoryEntry } from "../model";
import { getDb } from "./connection";
import { DEFAULT_WORKSPACE_ID } from "./constants";

export type NewHistoryEntry = Omit<HistoryEntry, "id" | "created_at" | "workspace_id">;

const HISTORY_LIMIT = 500;

/** The workspace's newest 500 entries, newest first. */
export async function listHistory(workspaceId: string = DEFAULT_WORKSPACE_ID): Promise<HistoryEntry[]> {
  const db = await getDb();
  try {
    return await db.select<HistoryEntry>(`SELECT * FROM history WHERE workspace_id = ? ORDER BY created_at DESC LIMIT ${HISTORY_LIMIT}`, [workspaceId]);
  } catch {
    // A schema from before history was kept per workspace.
    return db.select<HistoryEntry>(`SELECT * FROM history ORDER BY created_at DESC LIMIT ${HISTORY_LIMIT}`);
  }
}

export async function insertHistory(entry: NewHistoryEntry, workspaceId: string = DEFAULT_WORKSPACE_ID): Promise<HistoryEntry> {
  const db = await getDb();
  const stored: HistoryEntry = { ...entry, id: newId(), created_at: Date.now(), workspace_id: workspaceId };
  const values = [
    stored.id,
    stored.request_id ?? null,
    stored.method,
    stored.url,
    stored.status_code,
    stored.duration_ms,
    stored.response_size,
    stored.request_snapshot_json,
    stored.response_snapshot_json,
    stored.created_at,
  ];
  const columns = "id, request_id, method, url, status_code, duration_ms, response_size, request_snapshot_json, response_snapshot_json, created_at";
  try {
    await db.execute(`INSERT INTO history (${columns}, workspace_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`, [...values, workspaceId]);
  } catch {
    await db.execute(`INSERT INTO history (${columns}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`, values);
  }
  return stored;
}

/** Deletes the workspace's entries, or every entry when no workspace is given. */
export async function clearHistory(workspaceId?: string): Promise<void> {
  const db = await getDb();
  if (workspaceId === undefined) {
    await db.execute("DELETE FROM history");
    return;
  }
  try {
    await db.execute("DELETE FROM history WHERE workspace_id = ?", [workspaceId]);
  } catch {
    await db.execute("DELETE FROM history");
  }
}
