import { newId, type CollectionGraph, type FolderRecord } from "../model";

export type ImportStrategy = "duplicate" | "skip" | "replace" | "merge";

export interface ImportOptions {
  replaceFolderId?: string;
  skipRootCreation?: boolean;
}

export interface ImportPlan {
  data: CollectionGraph;
  options: ImportOptions;
}

/** What a failed import shows when its failure has no message of its own. */
export const IMPORT_FAILED = "Import failed";

/**
 * Plans how an imported graph is placed next to the folders that exist. A clash is
 * a collection (a folder without parent) named exactly like the graph's root.
 * Null means: import nothing.
 */
export function applyImportStrategy(graph: CollectionGraph, existing: FolderRecord[], strategy: ImportStrategy): ImportPlan | null {
  const clash = existing.find((folder) => folder.parent_id === null && folder.name === graph.rootFolder.name);
  if (!clash) return { data: graph, options: {} };

  switch (strategy) {
    case "skip":
      return null;
    case "replace":
      return { data: graph, options: { replaceFolderId: clash.id } };
    case "duplicate": {
      const oldRootId = graph.rootFolder.id;
      const rootId = newId();
      const rename = (id: string | null | undefined) => (id === oldRootId ? rootId : id);
      const rootFolder = { ...graph.rootFolder, id: rootId, name: `${graph.rootFolder.name} (Copy)` };
      return {
        data: {
          ...graph,
          rootFolder,
          folders: graph.folders.map((folder) =>
            folder.id === oldRootId ? { ...folder, ...rootFolder } : { ...folder, parent_id: rename(folder.parent_id) ?? null },
          ),
          requests: graph.requests.map((request) => relinkRequest(request, rename(request.collection_id) ?? null, undefined)),
        },
        options: {},
      };
    }
    case "merge": {
      const oldRootId = graph.rootFolder.id;
      const ids = new Map<string, string>([[oldRootId, clash.id]]);
      for (const folder of graph.folders) if (folder.id !== oldRootId) ids.set(folder.id, newId());
      const mapped = (id: string | null | undefined) => (id ? (ids.get(id) ?? id) : null);
      return {
        data: {
          ...graph,
          rootFolder: clash,
          folders: graph.folders
            .filter((folder) => folder.id !== oldRootId)
            .map((folder) => ({ ...folder, id: mapped(folder.id)!, parent_id: mapped(folder.parent_id) })),
          requests: graph.requests.map((request) => relinkRequest(request, mapped(request.collection_id), newId())),
        },
        options: { skipRootCreation: true },
      };
    }
  }
}

type GraphRequest = CollectionGraph["requests"][number];

// A request moved to another folder and, when `id` is given, given a new identity.
function relinkRequest(request: GraphRequest, collectionId: string | null, id: string | undefined): GraphRequest {
  const draft = { ...request.draft, ...(id ? { id } : {}) };
  if (collectionId) draft.collectionId = collectionId;
  else delete draft.collectionId;
  const moved: GraphRequest = { ...request, collection_id: collectionId, draft };
  if (id && "id" in request) (moved as { id?: string }).id = id;
  return moved;
}
