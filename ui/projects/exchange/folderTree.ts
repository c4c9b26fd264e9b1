import { newId, type CollectionGraphRequest, type GraphFolder } from "../../foundation/model";
import { MAX_FOLDER_DEPTH, TOO_DEEP_MESSAGE } from "./limits";

interface Tree<R extends CollectionGraphRequest> {
  rootFolder: GraphFolder;
  folders: GraphFolder[];
  requests: R[];
}

/**
 * Makes a file's folder tree hang together below its root: an id used twice
 * gets a fresh one for its later use, a link that is empty, names nothing in
 * the file or closes a loop points at the root, and folders nested deeper than
 * the cap refuse the file. Without this a link could place folders or
 * requests inside another collection of the workspace.
 */
export function checkFolderTree<R extends CollectionGraphRequest>(tree: Tree<R>): Tree<R> {
  const rootId = tree.rootFolder.id;
  const seen = new Set<string>([rootId]);
  const folders = tree.folders.map((folder) => {
    const id = folder.id === "" || seen.has(folder.id) ? newId() : folder.id;
    seen.add(id);
    return { ...folder, id };
  });
  const known = new Set(folders.map((folder) => folder.id));
  const parentOf = new Map<string, string>();
  for (const folder of folders) {
    const parent = folder.parent_id;
    parentOf.set(folder.id, parent && parent !== folder.id && known.has(parent) ? parent : rootId);
  }

  // Depth of each folder below the root, walking up iteratively; a loop is cut at the folder that closes it.
  const depth = new Map<string, number>([[rootId, 0]]);
  for (const folder of folders) {
    const chain: string[] = [];
    const onChain = new Set<string>();
    let current = folder.id;
    while (!depth.has(current)) {
      chain.push(current);
      onChain.add(current);
      const parent = parentOf.get(current) ?? rootId;
      if (onChain.has(parent)) {
        parentOf.set(current, rootId);
        break;
      }
      current = parent;
    }
    for (let index = chain.length - 1; index >= 0; index -= 1) {
      const id = chain[index];
      const level = (depth.get(parentOf.get(id) ?? rootId) ?? 0) + 1;
      if (level > MAX_FOLDER_DEPTH) throw new Error(TOO_DEEP_MESSAGE);
      depth.set(id, level);
    }
  }

  const requestIds = new Set<string>();
  const requests = tree.requests.map((request) => {
    const collectionId = request.collection_id && (known.has(request.collection_id) || request.collection_id === rootId) ? request.collection_id : rootId;
    let id = request.id ?? request.draft.id;
    if (!id || requestIds.has(id)) id = newId();
    requestIds.add(id);
    return { ...request, id, collection_id: collectionId, draft: { ...request.draft, id, collectionId } };
  });
  return { rootFolder: tree.rootFolder, folders: folders.map((folder) => ({ ...folder, parent_id: parentOf.get(folder.id) ?? rootId })), requests };
}
