import { newId, type HistoryEntry } from "../model";
import { getDb } from "./connection";
import { DEFAULT_WORKSPACE_ID } from "./constants";

export type NewHistoryEntry = Omit<HistoryEntry, "id" | "created_at" | "workspace_id">;

const HISTORY_LIMIT = 500;

/** The workspace's newest 500 entries, newest first. */
export async function listHistory(workspaceId: string = DEFAULT_WORKSPACE_ID): Promise<HistoryEntry[]> {
  await flushHistory();
  const db = await getDb();
  try {
    return await db.select<HistoryEntry>(`SELECT * FROM history WHERE workspace_id = ? ORDER BY created_at DESC LIMIT ${HISTORY_LIMIT}`, [workspaceId]);
  } catch {
    // A schema from before history was kept per workspace.
    return db.select<HistoryEntry>(`SELECT * FROM history ORDER BY created_at DESC LIMIT ${HISTORY_LIMIT}`);
  }
}

const COLUMNS = ["id", "request_id", "method", "url", "status_code", "duration_ms", "response_size", "request_snapshot_json", "response_snapshot_json", "created_at"] as const;

/*
 * Rows are written in batches, after the send that asked for one has shown its answer: the rows asked for
 * within BATCH_DELAY_MS go to the host as one INSERT, so a run of sends makes one host call for all their
 * rows rather than one each. A batch goes at once when it holds BATCH_ROWS rows (11 values each, far below
 * SQLite's limit on bound values) or BATCH_CHARS of snapshot text, so a large response is not held back.
 * Each row keeps the id and time it was given when asked for.
 */
const BATCH_DELAY_MS = 50;
const BATCH_ROWS = 200;
const BATCH_CHARS = 1 << 20;

interface PendingRow {
  stored: HistoryEntry;
  resolve: (stored: HistoryEntry) => void;
  reject: (error: unknown) => void;
}

let pending: PendingRow[] = [];
let pendingChars = 0;
let timer: ReturnType<typeof setTimeout> | null = null;
let writing: Promise<void> = Promise.resolve();

/** Queues the entry for the next batch; resolves with the stored row once it is written. */
export function insertHistory(entry: NewHistoryEntry, workspaceId: string = DEFAULT_WORKSPACE_ID): Promise<HistoryEntry> {
  const stored: HistoryEntry = { ...entry, id: newId(), created_at: Date.now(), workspace_id: workspaceId };
  return new Promise((resolve, reject) => {
    pending.push({ stored, resolve, reject });
    pendingChars += stored.request_snapshot_json.length + stored.response_snapshot_json.length;
    if (pending.length >= BATCH_ROWS || pendingChars >= BATCH_CHARS) void flushHistory();
    else timer ??= setTimeout(() => void flushHistory(), BATCH_DELAY_MS);
  });
}

/**
 * Writes the queued rows now; resolves once they and every batch before them are written. Reads and
 * deletes of history call it first, so they see every row asked for before them.
 */
export function flushHistory(): Promise<void> {
  if (timer !== null) clearTimeout(timer);
  timer = null;
  const batch = pending;
  pending = [];
  pendingChars = 0;
  if (batch.length > 0) {
    // One batch after the other, so rows reach the table in the order they were asked for.
    writing = writing.then(() =>
      writeRows(batch.map((row) => row.stored)).then(
        () => batch.forEach((row) => row.resolve(row.stored)),
        (error: unknown) => batch.forEach((row) => row.reject(error)),
      ),
    );
  }
  return writing;
}

async function writeRows(rows: HistoryEntry[]): Promise<void> {
  const db = await getDb();
  const valuesOf = (row: HistoryEntry) => [
    row.id,
    row.request_id ?? null,
    row.method,
    row.url,
    row.status_code,
    row.duration_ms,
    row.response_size,
    row.request_snapshot_json,
    row.response_snapshot_json,
    row.created_at,
  ];
  const statement = (columns: readonly string[]) =>
    `INSERT INTO history (${columns.join(", ")}) VALUES ${rows.map(() => `(${columns.map(() => "?").join(", ")})`).join(", ")}`;
  try {
    await db.execute(statement([...COLUMNS, "workspace_id"]), rows.flatMap((row) => [...valuesOf(row), row.workspace_id]));
  } catch {
    // A schema from before history was kept per workspace.
    await db.execute(statement(COLUMNS), rows.flatMap(valuesOf));
  }
}

// Rows still queued when the page goes away are handed to the host at once.
globalThis.addEventListener?.("pagehide", () => void flushHistory());

/** Deletes the workspace's entries, or every entry when no workspace is given. */
export async function clearHistory(workspaceId?: string): Promise<void> {
  await flushHistory();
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
