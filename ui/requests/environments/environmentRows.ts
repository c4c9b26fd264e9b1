import { DEFAULT_WORKSPACE_ID, IMPORTED_ENVIRONMENT_NAME, getDb, type SqlDatabase } from "../../foundation/db";
import { newId, type KeyValueEntry } from "../../foundation/model";
import { ENVIRONMENT_NOT_FOUND, environmentClashMessage, nextCopyName } from "./environmentNames";
import type { EnvironmentChanges, EnvironmentRecord, EnvironmentRow, NewEnvironmentInput } from "./environmentTypes";

/** The page's one database handle (its statements share one queue with every other table's). */
export function getEnvironmentDb(): Promise<SqlDatabase> {
  return getDb();
}

function parseVariables(row: Pick<EnvironmentRow, "id" | "variables_json">): KeyValueEntry[] {
  const text = row.variables_json ?? "";
  if (text.trim() === "") return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = undefined;
  }
  if (Array.isArray(parsed)) return parsed as KeyValueEntry[];
  // One damaged row must not hide the workspace's other environments.
  console.warn(`[korvane] environment ${row.id} has stored variables that are not a list; loaded without variables`);
  return [];
}

export function environmentRowToRecord(row: EnvironmentRow): EnvironmentRecord {
  return {
    id: row.id,
    workspace_id: row.workspace_id,
    collection_id: row.collection_id ?? null,
    name: row.name,
    variables: parseVariables(row),
    sort_order: Number(row.sort_order),
    created_at: Number(row.created_at),
    updated_at: Number(row.updated_at),
  };
}

export async function listEnvironments(workspaceId: string = DEFAULT_WORKSPACE_ID): Promise<EnvironmentRecord[]> {
  const db = await getEnvironmentDb();
  const rows = await db.select<EnvironmentRow>("SELECT * FROM environments WHERE workspace_id = ? ORDER BY sort_order ASC, created_at ASC", [workspaceId]);
  return rows.map(environmentRowToRecord);
}

export async function getEnvironment(id: string): Promise<EnvironmentRecord | null> {
  const db = await getEnvironmentDb();
  const rows = await db.select<EnvironmentRow>("SELECT * FROM environments WHERE id = ?", [id]);
  return rows[0] ? environmentRowToRecord(rows[0]) : null;
}

/** Whether the scope (workspace, collection or none) has an environment of that name, other than `exceptId`. */
async function isNameTaken(db: SqlDatabase, workspaceId: string, collectionId: string | null, name: string, exceptId?: string): Promise<boolean> {
  const scope = collectionId === null ? "collection_id IS NULL" : "collection_id = ?";
  const values = collectionId === null ? [workspaceId, name] : [workspaceId, collectionId, name];
  const except = exceptId === undefined ? "" : " AND id != ?";
  const rows = await db.select(`SELECT id FROM environments WHERE workspace_id = ? AND ${scope} AND name = ?${except}`, exceptId === undefined ? values : [...values, exceptId]);
  return rows.length > 0;
}

export async function createEnvironment(input: NewEnvironmentInput, workspaceId: string = DEFAULT_WORKSPACE_ID): Promise<EnvironmentRecord> {
  const db = await getEnvironmentDb();
  const collectionId = input.collectionId ?? null;
  if (await isNameTaken(db, workspaceId, collectionId, input.name)) throw new Error(environmentClashMessage(input.name));
  const now = Date.now();
  const record: EnvironmentRecord = {
    id: newId(),
    workspace_id: workspaceId,
    collection_id: collectionId,
    name: input.name,
    variables: input.variables,
    sort_order: now,
    created_at: now,
    updated_at: now,
  };
  await db.execute(
    "INSERT INTO environments (id, workspace_id, collection_id, name, variables_json, sort_order, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
    [record.id, record.workspace_id, record.collection_id, record.name, JSON.stringify(record.variables), record.sort_order, record.created_at, record.updated_at],
  );
  return record;
}

export async function updateEnvironment(id: string, changes: EnvironmentChanges): Promise<EnvironmentRecord> {
  const stored = await getEnvironment(id);
  if (!stored) throw new Error(ENVIRONMENT_NOT_FOUND);
  const name = changes.name ?? stored.name;
  const variables = changes.variables ?? stored.variables;
  const db = await getEnvironmentDb();
  // Saving under the stored name (or saving only variables) checks nothing.
  if (changes.name !== undefined && changes.name !== stored.name && (await isNameTaken(db, stored.workspace_id, stored.collection_id, name, id))) {
    throw new Error(environmentClashMessage(name));
  }
  const updatedAt = Date.now();
  await db.execute("UPDATE environments SET name = ?, variables_json = ?, updated_at = ? WHERE id = ?", [name, JSON.stringify(variables), updatedAt, id]);
  return { ...stored, name, variables, updated_at: updatedAt };
}

export async function deleteEnvironment(id: string): Promise<void> {
  const db = await getEnvironmentDb();
  await db.execute("DELETE FROM environments WHERE id = ?", [id]);
}

/** A copy in the source's scope, named "… Copy" (or "… Copy 2" and on), with fresh row ids. */
export async function duplicateEnvironment(id: string): Promise<EnvironmentRecord> {
  const source = await getEnvironment(id);
  if (!source) throw new Error(ENVIRONMENT_NOT_FOUND);
  const db = await getEnvironmentDb();
  const name = await nextCopyName(source.name, (candidate) => isNameTaken(db, source.workspace_id, source.collection_id, candidate));
  return createEnvironment(
    { name, variables: source.variables.map((variable) => ({ ...variable, id: newId() })), collectionId: source.collection_id },
    source.workspace_id,
  );
}

/** The environment of an imported collection's variables; null, writing nothing, when there are none. */
export async function createImportedEnvironment(
  collectionId: string,
  variables: KeyValueEntry[],
  name: string = IMPORTED_ENVIRONMENT_NAME,
  workspaceId: string = DEFAULT_WORKSPACE_ID,
): Promise<EnvironmentRecord | null> {
  if (variables.length === 0) return null;
  return createEnvironment({ name, variables, collectionId }, workspaceId);
}
