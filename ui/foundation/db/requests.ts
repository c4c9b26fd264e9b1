import type { SqlDatabase, SqlValue } from "../host";
import {
  emptyScripts,
  newId,
  parseStoredBody,
  serializeDraftBody,
  type BodyType,
  type KeyValueEntry,
  type RequestAuth,
  type RequestDraft,
  type RequestRecord,
  type ScriptSet,
} from "../model";
import { getDb, hasColumn } from "./connection";
import { DEFAULT_WORKSPACE_ID } from "./constants";
import { inSortOrder, moveAmongSiblingsSql, type SiblingOrder } from "./ordering";

/** The row a draft is stored as. */
export function draftToRequestRow(draft: RequestDraft, folderId?: string | null): RequestRecord {
  const now = Date.now();
  return {
    id: draft.id,
    collection_id: folderId ?? draft.collectionId ?? null,
    name: draft.name,
    method: draft.method,
    url: draft.url,
    headers_json: JSON.stringify(draft.headers ?? []),
    params_json: JSON.stringify(draft.params ?? []),
    body_type: draft.bodyType,
    body_json: serializeDraftBody(draft),
    auth_type: draft.auth?.type ?? "none",
    auth_json: JSON.stringify(draft.auth ?? { type: "none" }),
    scripts_json: JSON.stringify(draft.scripts ?? emptyScripts),
    tags_json: JSON.stringify(draft.tags ?? []),
    is_favorite: draft.isFavorite === true ? 1 : 0,
    sort_order: now,
    created_at: now,
    updated_at: now,
  };
}

function readJsonColumn(row: RequestRecord, column: "headers_json" | "params_json" | "auth_json"): unknown {
  const text = row[column];
  if (text == null || text === "") return undefined;
  try {
    return JSON.parse(text);
  } catch (reason) {
    const detail = reason instanceof Error ? reason.message : String(reason);
    throw new Error(`Request "${row.name}" has an unreadable ${column}: ${detail}`);
  }
}

function readEntryList(row: RequestRecord, column: "headers_json" | "params_json"): KeyValueEntry[] {
  const value = readJsonColumn(row, column);
  if (value === undefined) return [];
  if (!Array.isArray(value)) throw new Error(`Request "${row.name}" has an unreadable ${column}: not a list`);
  return value as KeyValueEntry[];
}

function readAuth(row: RequestRecord): RequestAuth {
  const value = readJsonColumn(row, "auth_json");
  if (value === undefined) return { type: "none" };
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw new Error(`Request "${row.name}" has an unreadable auth_json: not an object`);
  }
  const auth = value as Partial<RequestAuth>;
  // The column's default document "{}" names no type; the auth_type column then does.
  if (typeof auth.type === "string" && (auth.type as string) !== "") return auth as RequestAuth;
  return { ...auth, type: (row.auth_type || "none") as RequestAuth["type"] };
}

/** The draft of a stored row. Throws when its headers, parameters or auth do not read. */
export function requestRowToDraft(row: RequestRecord): RequestDraft {
  const stored = parseStoredBody(row.body_type, row.body_json);
  const draft: RequestDraft = {
    id: row.id,
    name: row.name,
    method: row.method,
    url: row.url,
    params: readEntryList(row, "params_json"),
    headers: readEntryList(row, "headers_json"),
    bodyType: row.body_type as BodyType,
    body: stored.body,
    formDataFields: stored.formDataFields,
    auth: readAuth(row),
    scripts: parseScripts(row.scripts_json),
    tags: parseTags(row.tags_json),
    isFavorite: row.is_favorite === 1,
  };
  if (stored.graphql) draft.graphql = stored.graphql;
  if (row.collection_id != null) draft.collectionId = row.collection_id;
  return draft;
}

/** The non-empty trimmed texts of a stored tag list; anything unreadable gives none. */
export function parseTags(text: string | null | undefined): string[] {
  if (!text) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.filter((tag): tag is string => typeof tag === "string").map((tag) => tag.trim()).filter((tag) => tag !== "");
}

/** A stored script set, each missing member an empty text. */
export function parseScripts(text: string | null | undefined): ScriptSet {
  if (!text) return { ...emptyScripts };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ...emptyScripts };
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return { ...emptyScripts };
  const record = value as Record<string, unknown>;
  const member = (name: keyof ScriptSet) => (typeof record[name] === "string" ? (record[name] as string) : "");
  return { preRequest: member("preRequest"), postResponse: member("postResponse"), tests: member("tests") };
}

export async function listFolderRequests(folderId: string | null, excludeId?: string | null): Promise<RequestRecord[]> {
  return listFolderRequestsOn(await getDb(), folderId, excludeId);
}

async function listFolderRequestsOn(db: SqlDatabase, folderId: string | null, excludeId?: string | null): Promise<RequestRecord[]> {
  const rows =
    folderId === null
      ? await db.select<RequestRecord>("SELECT * FROM requests WHERE collection_id IS NULL ORDER BY sort_order ASC, created_at ASC")
      : await db.select<RequestRecord>("SELECT * FROM requests WHERE collection_id = ? ORDER BY sort_order ASC, created_at ASC", [folderId]);
  return excludeId == null ? rows : rows.filter((row) => row.id !== excludeId);
}

/** Every request held by a folder of the workspace; requests without folder belong to none. */
export async function listWorkspaceRequests(workspaceId: string = DEFAULT_WORKSPACE_ID): Promise<RequestRecord[]> {
  const db = await getDb();
  return db.select<RequestRecord>(
    "SELECT r.* FROM requests r INNER JOIN collections c ON c.id = r.collection_id WHERE c.workspace_id = ? ORDER BY r.sort_order ASC",
    [workspaceId],
  );
}

const SAVED_COLUMNS = [
  "collection_id",
  "name",
  "method",
  "url",
  "headers_json",
  "params_json",
  "body_type",
  "body_json",
  "auth_type",
  "auth_json",
  "scripts_json",
  "tags_json",
  "is_favorite",
] as const;

/** Inserts or updates the draft's row (under the draft's own id) and gives it as read back. */
export async function saveRequestRow(draft: RequestDraft, folderId?: string | null): Promise<RequestRecord> {
  return saveRequestRowOn(await getDb(), draft, folderId);
}

/** `sortOrder` places a newly inserted row among its siblings; otherwise it goes after them by the time of saving. */
export async function saveRequestRowOn(db: SqlDatabase, draft: RequestDraft, folderId?: string | null, sortOrder?: number): Promise<RequestRecord> {
  const row = draftToRequestRow(draft, folderId);
  if (sortOrder !== undefined && Number.isFinite(sortOrder)) row.sort_order = sortOrder;
  const existing = await db.select<RequestRecord>("SELECT * FROM requests WHERE id = ?", [row.id]);
  const withTags = await hasColumn(db, "requests", "tags_json");
  const columns = SAVED_COLUMNS.filter((column) => withTags || column !== "tags_json");
  if (existing.length > 0) {
    const assignments = [...columns, "updated_at"].map((column) => `${column} = ?`).join(", ");
    const values: SqlValue[] = [...columns.map((column) => row[column]), Date.now(), row.id];
    await db.execute(`UPDATE requests SET ${assignments} WHERE id = ?`, values);
  } else {
    const inserted = ["id", ...columns, "sort_order", "created_at", "updated_at"] as const;
    const placeholders = inserted.map(() => "?").join(", ");
    await db.execute(
      `INSERT INTO requests (${inserted.join(", ")}) VALUES (${placeholders})`,
      inserted.map((column) => row[column as keyof RequestRecord] as SqlValue),
    );
  }
  const saved = await db.select<RequestRecord>("SELECT * FROM requests WHERE id = ?", [row.id]);
  if (saved.length === 0) throw new Error("Failed to save request");
  return saved[0];
}

export interface RequestToSave {
  draft: RequestDraft;
  folderId: string | null;
  sortOrder?: number;
}

// Statements of many rows each: one call per row would cost thousands of
// host round trips for a large import. Kept well under SQLite's limit of
// 32,766 bound values per statement.
const ROWS_PER_STATEMENT = 200;
const IDS_PER_LOOKUP = 500;

function chunks<T>(items: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let start = 0; start < items.length; start += size) out.push(items.slice(start, start + size));
  return out;
}

async function selectByIds(db: SqlDatabase, ids: readonly string[]): Promise<RequestRecord[]> {
  const rows: RequestRecord[] = [];
  for (const part of chunks(ids, IDS_PER_LOOKUP)) {
    rows.push(...(await db.select<RequestRecord>(`SELECT * FROM requests WHERE id IN (${part.map(() => "?").join(", ")})`, part)));
  }
  return rows;
}

/** `saveRequestRowOn` for many drafts at once: rows with a new id are inserted a statement of many at a time. Gives the rows as read back, in the given order. */
export async function saveRequestRowsOn(db: SqlDatabase, requests: readonly RequestToSave[]): Promise<RequestRecord[]> {
  const rows = requests.map(({ draft, folderId, sortOrder }) => {
    const row = draftToRequestRow(draft, folderId);
    if (sortOrder !== undefined && Number.isFinite(sortOrder)) row.sort_order = sortOrder;
    return row;
  });
  const stored = new Set((await selectByIds(db, rows.map((row) => row.id))).map((row) => row.id));
  const withTags = await hasColumn(db, "requests", "tags_json");
  const inserted = ["id", ...SAVED_COLUMNS.filter((column) => withTags || column !== "tags_json"), "sort_order", "created_at", "updated_at"] as const;
  const fresh: RequestRecord[] = [];
  const seen = new Set<string>();
  for (const [index, row] of rows.entries()) {
    // An id stored already, or given twice, takes the one-row path, which updates.
    if (stored.has(row.id) || seen.has(row.id)) await saveRequestRowOn(db, requests[index].draft, requests[index].folderId, requests[index].sortOrder);
    else fresh.push(row);
    seen.add(row.id);
  }
  const placeholders = `(${inserted.map(() => "?").join(", ")})`;
  for (const part of chunks(fresh, ROWS_PER_STATEMENT)) {
    await db.execute(
      `INSERT INTO requests (${inserted.join(", ")}) VALUES ${part.map(() => placeholders).join(", ")}`,
      part.flatMap((row) => inserted.map((column) => row[column as keyof RequestRecord] as SqlValue)),
    );
  }
  const byId = new Map((await selectByIds(db, [...seen])).map((row) => [row.id, row]));
  return rows.map((row) => {
    const saved = byId.get(row.id);
    if (!saved) throw new Error("Failed to save request");
    return saved;
  });
}

export async function renameRequestRow(requestId: string, name: string): Promise<void> {
  const db = await getDb();
  await db.execute("UPDATE requests SET name = ?, updated_at = ? WHERE id = ?", [name, Date.now(), requestId]);
}

export async function deleteRequestRow(requestId: string): Promise<void> {
  const db = await getDb();
  await db.execute("DELETE FROM requests WHERE id = ?", [requestId]);
}

/** Stores a copy named "… (Copy)" with a new id in the same folder, after its siblings. */
export async function duplicateRequestRow(requestId: string): Promise<RequestRecord> {
  const db = await getDb();
  const rows = await db.select<RequestRecord>("SELECT * FROM requests WHERE id = ?", [requestId]);
  if (rows.length === 0) throw new Error("Request not found");
  const source = requestRowToDraft(rows[0]);
  const copy: RequestDraft = { ...source, id: newId(), name: `${source.name} (Copy)` };
  return saveRequestRowOn(db, copy, rows[0].collection_id);
}

export type RequestOrder = SiblingOrder<"collection_id">;

const MOVE_REQUEST_SQL = moveAmongSiblingsSql("requests", "collection_id");

/**
 * Moves a request into a folder (or out of every folder, for null), before
 * the sibling `beforeId` or last, and renumbers that folder's requests, all
 * in one statement. Gives the folder's new order.
 */
export async function moveRequestRow(requestId: string, targetFolderId: string | null, beforeId: string | null): Promise<RequestOrder[]> {
  const db = await getDb();
  const rows = await db.select<{ id: string; sort_order: number }>(MOVE_REQUEST_SQL, [requestId, targetFolderId, beforeId, Date.now()]);
  if (rows.length === 0) throw new Error("Request not found");
  return inSortOrder(rows).map(({ id, sort_order }) => ({ id, collection_id: targetFolderId, sort_order }));
}
