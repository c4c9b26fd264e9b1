import type { ImportPlan, ImportStrategy } from "../../foundation/collections";
import { newId, type CollectionGraph, type FolderRecord, type GraphFolder } from "../../foundation/model";
import { findExistingCollection } from "./pipeline";

/**
 * The graph with a fresh id for every folder and request, and its links
 * re-pointed: a link that is empty or names the imported root goes to
 * `rootId`, one naming an imported folder to that folder's new id, any other
 * stays.
 */
export function withFreshIds(graph: CollectionGraph, root: GraphFolder): CollectionGraph {
  const oldRootId = graph.rootFolder.id;
  const ids = new Map<string, string>();
  for (const folder of graph.folders) if (folder.id !== oldRootId) ids.set(folder.id, newId());
  const relink = (link: string | null | undefined) => (!link || link === oldRootId ? root.id : (ids.get(link) ?? link));
  return {
    ...graph,
    rootFolder: root,
    folders: graph.folders.filter((folder) => folder.id !== oldRootId).map((folder) => ({ ...folder, id: ids.get(folder.id)!, parent_id: relink(folder.parent_id) })),
    requests: graph.requests.map((request) => {
      const id = newId();
      const collectionId = relink(request.collection_id);
      return { ...request, id, collection_id: collectionId, draft: { ...request.draft, id, collectionId } };
    }),
  };
}

/** Where an imported graph goes beside the existing folders; null when nothing is imported. */
export function applyImportStrategy(graph: CollectionGraph, existing: readonly FolderRecord[], strategy: ImportStrategy | string = "duplicate"): ImportPlan | null {
  const clash = findExistingCollection(graph, existing);
  if (!clash) return { data: graph, options: {} };
  switch (strategy) {
    case "skip":
      return null;
    case "replace":
      return { data: graph, options: { replaceFolderId: clash.id } };
    case "duplicate":
      return { data: withFreshIds(graph, { ...graph.rootFolder, id: newId(), name: `${graph.rootFolder.name} (Copy)` }), options: {} };
    case "merge":
      return {
        data: withFreshIds(graph, { id: clash.id, parent_id: null, name: clash.name, sort_order: clash.sort_order }),
        options: { skipRootCreation: true },
      };
    default:
      return { data: graph, options: {} };
  }
}
