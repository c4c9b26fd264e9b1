import {
  collectDescendantIds,
  deleteFolderRow,
  deleteRequestRow,
  duplicateRequestRow,
  importCollectionGraph,
  IMPORTED_ENVIRONMENT_NAME,
  listFolders,
  listWorkspaceRequests,
  loadSettings,
  moveFolderRow,
  moveRequestRow,
  renameFolderRow,
  saveSettings,
  type ImportedEnvironment,
} from "../db";
import {
  closeForDeletedRequests,
  createAppAsyncThunk,
  failureMessage,
  updateTab,
} from "../store";
import { fileNameOf, pickCollectionFile, readTextFile } from "./importFile";
import { IMPORT_FAILED, planImport, type ImportStrategy } from "./importStrategy";

export const fetchCollections = createAppAsyncThunk("collections/fetch", async (_: void, { getState }) => {
  const state = getState();
  if (state.collections.sourceMode === "filesystem") {
    return { folders: state.collections.folders, requests: state.collections.requests, skipped: true };
  }
  const workspaceId = state.workspaces.activeWorkspaceId;
  const [folders, requests] = await Promise.all([listFolders(workspaceId), listWorkspaceRequests(workspaceId)]);
  return { folders, requests, skipped: false };
});

export const renameFolder = createAppAsyncThunk("collections/renameFolder", async ({ id, name }: { id: string; name: string }, { dispatch, getState }) => {
  await renameFolderRow(id, name);
  // The settings tab is titled after the folder it shows.
  for (const tab of getState().tabs.tabs) {
    if (tab.kind === "collection" && tab.collectionFolderId === id) dispatch(updateTab({ id: tab.id, changes: { title: name } }));
  }
  return { id, name };
});

export const reorderFolder = createAppAsyncThunk(
  "collections/reorderFolder",
  async ({ id, parentId, beforeId }: { id: string; parentId: string | null; beforeId: string | null }) =>
    moveFolderRow(id, parentId, beforeId ?? null),
);

export const moveFolder = createAppAsyncThunk("collections/moveFolder", async ({ id, newParentId }: { id: string; newParentId: string | null }) =>
  moveFolderRow(id, newParentId, null),
);

export const reorderRequest = createAppAsyncThunk(
  "collections/reorderRequest",
  async ({ id, collectionId, beforeId }: { id: string; collectionId: string | null; beforeId: string | null }) =>
    moveRequestRow(id, collectionId, beforeId ?? null),
);

export const moveRequest = createAppAsyncThunk(
  "collections/moveRequest",
  async ({ id, newCollectionId }: { id: string; newCollectionId: string | null }) => moveRequestRow(id, newCollectionId, null),
);

export const deleteFolder = createAppAsyncThunk("collections/deleteFolder", async (id: string, { dispatch, getState }) => {
  const { folders, requests } = getState().collections;
  const folderIds = [...collectDescendantIds(id, folders)];
  const inside = new Set(folderIds);
  const requestIds = requests.filter((request) => request.collection_id !== null && inside.has(request.collection_id)).map((request) => request.id);
  await deleteFolderRow(id);
  await dispatch(closeForDeletedRequests({ requestIds, folderIds }));
  return { folderIds, requestIds };
});

export const deleteRequestFromDb = createAppAsyncThunk("collections/deleteRequest", async (id: string, { dispatch }) => {
  await deleteRequestRow(id);
  await dispatch(closeForDeletedRequests({ requestIds: [id] }));
  return id;
});

export const duplicateRequestInDb = createAppAsyncThunk("collections/duplicateRequest", async (id: string) => duplicateRequestRow(id));

/** Asks for one collection file and reads it; null when nothing was chosen. */
export const openImportDialog = createAppAsyncThunk("collections/openImportDialog", async () => {
  const path = await pickCollectionFile();
  if (!path) return null;
  const content = await readTextFile(path);
  return { content, filename: fileNameOf(path) };
});

export interface ConfirmImportArgs {
  content: string;
  filename: string;
  formatId?: string | null;
  strategy?: ImportStrategy;
}

/**
 * Makes the imported variables the collection's active environment, so its
 * requests resolve them at once, unless the user already chose one for it.
 * Gives the stored choice, or null when it stays as it was.
 */
// A choice naming an environment the collection no longer has counts as none.
async function activateImportedEnvironment(environment: ImportedEnvironment, known: readonly string[]) {
  const settings = await loadSettings();
  const chosen = settings.activeCollectionEnvironmentIds[environment.collection_id];
  if (chosen && known.includes(chosen)) return null;
  settings.activeCollectionEnvironmentIds = { ...settings.activeCollectionEnvironmentIds, [environment.collection_id]: environment.id };
  await saveSettings(settings);
  return { activeGlobalEnvironmentId: settings.activeGlobalEnvironmentId, activeCollectionEnvironmentIds: settings.activeCollectionEnvironmentIds };
}

export const confirmCollectionImport = createAppAsyncThunk(
  "collections/confirmImport",
  async ({ content, filename, formatId, strategy = "duplicate" }: ConfirmImportArgs, { getState, rejectWithValue }) => {
    const workspaceId = getState().workspaces.activeWorkspaceId;
    const existing = await listFolders(workspaceId);
    let plan;
    try {
      plan = await planImport({ content, filename, formatId: formatId ?? null, strategy, existing });
    } catch (reason) {
      return rejectWithValue(failureMessage(reason) || IMPORT_FAILED);
    }
    if (!plan) return null;
    const stored = await importCollectionGraph(plan.data, { ...plan.options, workspaceId });
    // A replaced collection leaves the tree with its rows; the store drops what the database deleted.
    const replaced = plan.options.replaceFolderId ? [...collectDescendantIds(plan.options.replaceFolderId, getState().collections.folders)] : [];
    const environments = stored.environments ?? [];
    const active = environments.find((environment) => environment.name === IMPORTED_ENVIRONMENT_NAME) ?? environments[0];
    const activeEnvironmentChoice = active ? await activateImportedEnvironment(active, stored.collectionEnvironmentIds ?? []) : null;
    return { ...stored, replacedFolderIds: replaced, activeEnvironmentChoice };
  },
);
