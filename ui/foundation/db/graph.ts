import type { SqlDatabase } from "../host";
import { emptyScripts, newId, type CollectionGraph, type CollectionGraphRequest, type FolderRecord, type GraphFolder, type KeyValueEntry, type RequestDraft, type RequestRecord } from "../model";
import { withTransaction } from "./connection";
import { DEFAULT_WORKSPACE_ID } from "./constants";
import { deleteFolderTreeOn } from "./folders";
import { saveRequestRowsOn } from "./requests";

type ParentLink = Pick<FolderRecord, "id" | "parent_id">;

/** The folder's id and the ids of every folder below it in the list; ends on cyclic parent links. */
export function collectDescendantIds(folderId: string, folders: readonly ParentLink[]): Set<string> {
  const ids = new Set([folderId]);
  let added = true;
  while (added) {
    added = false;
    for (const folder of folders) {
      if (folder.parent_id != null && ids.has(folder.parent_id) && !ids.has(folder.id)) {
        ids.add(folder.id);
        added = true;
      }
    }
  }
  return ids;
}

/**
 * The subtree below a folder, with its requests converted to drafts; nothing
 * when no folder has the id. A request row that does not convert is left out
 * (and logged) so one damaged row does not stop the export of the rest.
 */
export function buildFolderGraph<F extends GraphFolder>(
  folderId: string,
  folders: readonly F[],
  requests: readonly RequestRecord[],
  toDraft: (row: RequestRecord) => RequestDraft,
): CollectionGraph | undefined {
  const rootFolder = folders.find((folder) => folder.id === folderId);
  if (!rootFolder) return undefined;
  const ids = collectDescendantIds(folderId, folders);
  const graphRequests: CollectionGraphRequest[] = [];
  for (const row of requests) {
    if (row.collection_id == null || !ids.has(row.collection_id)) continue;
    try {
      graphRequests.push({ sort_order: row.sort_order, collection_id: row.collection_id, draft: toDraft(row) });
    } catch (reason) {
      console.warn(`[korvane] request ${row.id} left out: ${reason instanceof Error ? reason.message : String(reason)}`);
    }
  }
  return { rootFolder, folders: folders.filter((folder) => ids.has(folder.id)), requests: graphRequests };
}

/** The names of a parent's children in locale order. */
export function childFolderNames(parentId: string | null, folders: readonly Pick<FolderRecord, "parent_id" | "name">[]): string[] {
  return folders
    .filter((folder) => (folder.parent_id ?? null) === parentId)
    .map((folder) => folder.name)
    .sort((a, b) => a.localeCompare(b));
}

export interface ImportGraphOptions {
  workspaceId?: string;
  /** A folder deleted (with its subtree) before the graph is written. */
  replaceFolderId?: string;
  /** The graph's root exists already; write only its folders and requests. */
  skipRootCreation?: boolean;
}

/** The collection environment that holds a graph's variables, as stored. */
export interface ImportedEnvironment {
  id: string;
  workspace_id: string;
  collection_id: string;
  name: string;
  variables: KeyValueEntry[];
  sort_order: number;
  created_at: number;
  updated_at: number;
}

export interface ImportedGraph {
  folders: FolderRecord[];
  requests: RequestRecord[];
  /** The collection environments the graph's environments and variables went to, in the order stored. */
  environments?: ImportedEnvironment[];
  /** Every environment the collection has after the import, those above included. */
  collectionEnvironmentIds?: string[];
}

export const IMPORTED_ENVIRONMENT_NAME = "Imported Variables";

// 100 rows of 15 values stay well below SQLite's limit of bound values a statement.
const FOLDERS_PER_STATEMENT = 100;

const INSERT_GRAPH_FOLDER_SQL =
  "INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at, description, headers_json, variables_json, post_response_vars_json, auth_type, auth_json, scripts_json, presets_json) VALUES ";
const GRAPH_FOLDER_VALUES = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The settings columns of a folder that the graph carries, else what an unset column holds.
function folderSettingsValues(folder: GraphFolder): string[] {
  return [
    folder.description ?? "",
    folder.headers_json ?? "[]",
    folder.variables_json ?? "[]",
    folder.post_response_vars_json ?? "[]",
    folder.auth_type ?? "none",
    folder.auth_json ?? '{"type":"none"}',
    folder.scripts_json ?? JSON.stringify(emptyScripts),
    folder.presets_json ?? "{}",
  ];
}

// Many rows a statement, in the given order, so a large import costs few host calls.
async function insertGraphFolders(db: SqlDatabase, graphFolders: readonly GraphFolder[], workspaceId: string, now: number): Promise<FolderRecord[]> {
  const records = graphFolders.map((folder) => ({ ...folder, parent_id: folder.parent_id ?? null, workspace_id: workspaceId, created_at: now, updated_at: now }) as FolderRecord);
  for (let start = 0; start < records.length; start += FOLDERS_PER_STATEMENT) {
    const part = records.slice(start, start + FOLDERS_PER_STATEMENT);
    await db.execute(
      INSERT_GRAPH_FOLDER_SQL + part.map(() => GRAPH_FOLDER_VALUES).join(", "),
      part.flatMap((record) => [record.id, workspaceId, record.parent_id, record.name, record.sort_order, now, now, ...folderSettingsValues(record)]),
    );
  }
  return records;
}

// The environments an imported graph carries, then its variables as "Imported Variables".
function graphEnvironments(graph: CollectionGraph): Array<{ name: string; variables: KeyValueEntry[] }> {
  const carried = (graph.environments ?? []).filter(
    (entry): entry is { name: string; variables: KeyValueEntry[] } =>
      typeof entry === "object" && entry !== null && typeof (entry as { name?: unknown }).name === "string" && Array.isArray((entry as { variables?: unknown }).variables),
  );
  const variables = graph.variables ?? [];
  return variables.length > 0 ? [...carried, { name: IMPORTED_ENVIRONMENT_NAME, variables }] : carried;
}

function parseStoredVariables(text: unknown): KeyValueEntry[] {
  try {
    const value: unknown = JSON.parse(typeof text === "string" ? text : "[]");
    return Array.isArray(value) ? (value as KeyValueEntry[]) : [];
  } catch {
    return [];
  }
}

/**
 * The collection's environment of that name with the variables: made when
 * the collection has none, else the imported values laid over its rows (a
 * row of the same key takes the value, a new key is appended), as a merge
 * brings a file's variables into a collection imported before.
 */
async function storeEnvironmentOn(db: SqlDatabase, collectionId: string, name: string, variables: KeyValueEntry[], workspaceId: string): Promise<ImportedEnvironment> {
  const now = Date.now();
  const [existing] = await db.select<{ id: string; variables_json: string; sort_order: number; created_at: number }>(
    "SELECT id, variables_json, sort_order, created_at FROM environments WHERE workspace_id = ? AND collection_id = ? AND name = ? ORDER BY sort_order LIMIT 1",
    [workspaceId, collectionId, name],
  );
  if (!existing) {
    const id = newId();
    await db.execute(
      "INSERT INTO environments (id, workspace_id, collection_id, name, variables_json, sort_order, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      [id, workspaceId, collectionId, name, JSON.stringify(variables), now, now, now],
    );
    return { id, workspace_id: workspaceId, collection_id: collectionId, name, variables, sort_order: now, created_at: now, updated_at: now };
  }
  const rows = parseStoredVariables(existing.variables_json);
  for (const variable of variables) {
    const row = rows.find((candidate) => candidate.key === variable.key);
    if (row) Object.assign(row, { value: variable.value, enabled: variable.enabled });
    else rows.push(variable);
  }
  await db.execute("UPDATE environments SET variables_json = ?, updated_at = ? WHERE id = ?", [JSON.stringify(rows), now, existing.id]);
  return { id: existing.id, workspace_id: workspaceId, collection_id: collectionId, name, variables: rows, sort_order: existing.sort_order, created_at: existing.created_at, updated_at: now };
}

/**
 * Writes a whole subtree (and its collection variables as an environment) in
 * one transaction: a failure part-way leaves nothing of the import behind,
 * and a replaced folder stays as it was.
 */
export async function importCollectionGraph(graph: CollectionGraph, options: ImportGraphOptions = {}): Promise<ImportedGraph> {
  return withTransaction(async (db) => {
    const now = Date.now();
    const workspaceId = options.workspaceId ?? DEFAULT_WORKSPACE_ID;
    if (options.replaceFolderId) await deleteFolderTreeOn(db, options.replaceFolderId);
    const folders = await insertGraphFolders(db, options.skipRootCreation ? graph.folders : [graph.rootFolder, ...graph.folders], workspaceId, now);
    // Requests saved in one millisecond would tie on the time of saving, so each keeps its order value.
    const requests = await saveRequestRowsOn(
      db,
      graph.requests.map((request) => ({ draft: request.draft, folderId: request.collection_id, sortOrder: request.sort_order })),
    );
    const collectionId = folders.find((folder) => folder.parent_id === null)?.id ?? graph.rootFolder.id;
    const environments: ImportedEnvironment[] = [];
    for (const environment of graphEnvironments(graph)) environments.push(await storeEnvironmentOn(db, collectionId, environment.name, environment.variables, workspaceId));
    if (environments.length === 0) return { folders, requests };
    const known = await db.select<{ id: string }>("SELECT id FROM environments WHERE workspace_id = ? AND collection_id = ?", [workspaceId, collectionId]);
    return { folders, requests, environments, collectionEnvironmentIds: known.map((row) => row.id) };
  });
}
