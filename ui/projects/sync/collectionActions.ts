import { createFolderRow, renameRequestRow, requestRowToDraft, saveRequestRow } from "../../foundation/db";
import { collectionAdded, folderAdded, requestRenamed, requestStored } from "../../foundation/collections";
import type { FolderRecord, RequestDraft, RequestRecord } from "../../foundation/model";
import { createAppAsyncThunk, isRequestTab, updateDraft, updateTab, warnOnFailure, type AppDispatch, type RootState } from "../../foundation/store";
import { projectFilesChanged } from "./projectFacts";
import { projectLayer } from "./hostLayer";
import { refreshFilesystemCollections } from "./syncActions";

// The collection actions that write a folder or a request: to the bound
// project folder in project mode, to the database otherwise.

export const REQUEST_NOT_FOUND = "Request not found";

// Project mode: the lists come from a bound project folder.
function projectRoot(state: RootState): string | null {
  const { sourceMode, filesystemRootPath } = state.collections;
  return sourceMode === "filesystem" && filesystemRootPath ? filesystemRootPath : null;
}

// The project watcher must not reload what the page has just written.
function markOwnWrite(root: string, record: RequestRecord): void {
  const relative = (record.source_path ?? "").replace(/^\/+/, "");
  if (relative) projectLayer().markSelfWrite([`${root.replace(/\/+$/, "")}/${relative}`, relative]);
}

async function createFolderIn(
  state: RootState,
  dispatch: AppDispatch,
  name: string,
  parentId: string | null,
  root: string,
): Promise<FolderRecord> {
  const folder = await projectLayer().createFolderOnDisk({
    name,
    parentId,
    folders: state.collections.folders,
    workspaceRootPath: root,
    // Every row of a project carries the workspace id of its root row.
    workspaceId: state.collections.folders.find((folder) => folder.parent_id === null)?.workspace_id ?? "fs-workspace",
  });
  dispatch(projectFilesChanged());
  void dispatch(refreshFilesystemCollections()).then(warnOnFailure);
  return folder;
}

export const createFolder = createAppAsyncThunk(
  "collections/createFolder",
  async ({ name, parentId }: { name: string; parentId?: string | null }, { dispatch, getState }) => {
    const state = getState();
    const root = projectRoot(state);
    const folder = root ? await createFolderIn(state, dispatch, name, parentId ?? null, root) : await createFolderRow(name, parentId ?? null, state.workspaces.activeWorkspaceId);
    dispatch(folderAdded(folder));
    return folder;
  },
);

export const createCollection = createAppAsyncThunk("collections/createCollection", async (name: string, { dispatch, getState }) => {
  const state = getState();
  const root = projectRoot(state);
  const projectFolder = state.collections.folders.find((folder) => folder.parent_id === null);
  const collection = root ? await createFolderIn(state, dispatch, name, projectFolder?.id ?? null, root) : await createFolderRow(name, null, state.workspaces.activeWorkspaceId);
  dispatch(collectionAdded(collection));
  return collection;
});

export const renameRequest = createAppAsyncThunk(
  "collections/renameRequest",
  async ({ id, name }: { id: string; name: string }, { dispatch, getState, rejectWithValue }) => {
    const trimmed = name.trim();
    const state = getState();
    const root = projectRoot(state);
    if (root) {
      const record = state.collections.requests.find((request) => request.id === id);
      if (!record) return rejectWithValue(REQUEST_NOT_FOUND);
      const written = await projectLayer().saveRequestOnDisk({
        request: { ...requestRowToDraft(record), name: trimmed },
        collectionId: record.collection_id,
        folders: state.collections.folders,
        workspaceRootPath: root,
      });
      markOwnWrite(root, written);
      dispatch(projectFilesChanged());
    } else {
      await renameRequestRow(id, trimmed);
    }
    for (const tab of getState().tabs.tabs) {
      if (!isRequestTab(tab) || tab.requestId !== id) continue;
      dispatch(updateTab({ id: tab.id, changes: { title: trimmed } }));
      dispatch(updateDraft({ tabId: tab.id, changes: { name: trimmed } }));
    }
    dispatch(requestRenamed({ id, name: trimmed }));
    return { id, name: trimmed };
  },
);

async function saveRequestOnDisk(state: RootState, dispatch: AppDispatch, request: RequestDraft, collectionId: string | null, root: string): Promise<RequestRecord> {
  const record = await projectLayer().saveRequestOnDisk({ request, collectionId, folders: state.collections.folders, workspaceRootPath: root });
  markOwnWrite(root, record);
  dispatch(projectFilesChanged());
  return record;
}

export const saveRequestToDb = createAppAsyncThunk(
  "collections/saveRequest",
  async ({ request, collectionId }: { request: RequestDraft; collectionId?: string | null }, { dispatch, getState }): Promise<RequestRecord> => {
    const state = getState();
    const root = projectRoot(state);
    const record = root ? await saveRequestOnDisk(state, dispatch, request, collectionId ?? request.collectionId ?? null, root) : await saveRequestRow(request, collectionId ?? undefined);
    dispatch(requestStored(record));
    return record;
  },
);

