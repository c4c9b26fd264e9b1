import { collectDescendantIds, getDb } from "../../foundation/db";
import { newId, type CollectionGraph } from "../../foundation/model";
import type { ImportPlan } from "../../foundation/collections";
import { withFreshIds } from "./strategy";

/**
 * The plan, with fresh ids throughout when any id of its graph is stored
 * already (in any workspace) and would not be deleted first by a replace:
 * storing a request under a taken id would overwrite another collection's
 * request, and a taken folder id would fail the import.
 */
export async function withUntakenIds(plan: ImportPlan): Promise<ImportPlan> {
  const db = await getDb();
  const folders = await db.select<{ id: string; parent_id: string | null }>("SELECT id, parent_id FROM collections");
  const requests = await db.select<{ id: string; collection_id: string | null }>("SELECT id, collection_id FROM requests");
  const freed = plan.options.replaceFolderId ? collectDescendantIds(plan.options.replaceFolderId, folders) : new Set<string>();
  const takenFolders = new Set(folders.filter((folder) => !freed.has(folder.id)).map((folder) => folder.id));
  const takenRequests = new Set(requests.filter((request) => !(request.collection_id !== null && freed.has(request.collection_id))).map((request) => request.id));
  if (!isTaken(plan.data, takenFolders, takenRequests, plan.options.skipRootCreation === true)) return plan;
  const root = plan.options.skipRootCreation ? plan.data.rootFolder : { ...plan.data.rootFolder, id: newId() };
  return { data: withFreshIds(plan.data, root), options: plan.options };
}

function isTaken(graph: CollectionGraph, folders: Set<string>, requests: Set<string>, rootExists: boolean): boolean {
  if (!rootExists && folders.has(graph.rootFolder.id)) return true;
  return graph.folders.some((folder) => folder.id !== graph.rootFolder.id && folders.has(folder.id)) || graph.requests.some((request) => requests.has(request.draft.id));
}
