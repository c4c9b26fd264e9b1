import { createSlice, isDraft, original, type PayloadAction } from "@reduxjs/toolkit";
import type { FolderRecord, RequestRecord } from "../model";
import {
  confirmCollectionImport,
  deleteFolder,
  deleteRequestFromDb,
  duplicateRequestInDb,
  fetchCollections,
  moveFolder,
  moveRequest,
  renameFolder,
  reorderFolder,
  reorderRequest,
} from "./collectionThunks";

export type CollectionsSourceMode = "sqlite" | "filesystem";

export interface CollectionsState {
  folders: FolderRecord[];
  requests: RequestRecord[];
  selectedFolderId: string | null;
  searchQuery: string;
  /** Raised by one to make the tree collapse every folder. */
  treeCollapseKey: number;
  sourceMode: CollectionsSourceMode;
  filesystemRootPath: string | null;
  filesystemProjectName: string | null;
}

export interface FilesystemCollections {
  folders: FolderRecord[];
  requests: RequestRecord[];
  rootFolderId: string | null;
  rootPath: string;
  projectName: string | null;
}

export function initialCollectionsState(): CollectionsState {
  return {
    folders: [],
    requests: [],
    selectedFolderId: null,
    searchQuery: "",
    treeCollapseKey: 0,
    sourceMode: "sqlite",
    filesystemRootPath: null,
    filesystemProjectName: null,
  };
}

type Placement = { id: string; sort_order: number };

// A move renumbers every sibling in one pass, but most siblings keep their
// values. The new list is built from the plain original, outside Immer's
// wrapping (which cost more than the move itself for 2,000 siblings): an entry
// whose values change is replaced by a copy, the others stay the same objects,
// so only their rows render again. The copies are frozen here as the store
// freezes everything, which spares Immer's walk of them; their fields are
// plain values, so a shallow freeze is the whole of it.
function withOrder<T extends Placement, K extends keyof T>(entries: readonly T[], rows: readonly (Placement & Pick<T, K>)[], key: K): T[] {
  const placed = new Map(rows.map((row) => [row.id, row]));
  return entries.map((entry) => {
    const row = placed.get(entry.id);
    if (!row || (entry[key] === row[key] && entry.sort_order === row.sort_order)) return entry;
    return Object.freeze({ ...entry, [key]: row[key], sort_order: row.sort_order });
  });
}

/** The plain value behind a list of the state being produced. */
const plain = <T>(list: T[]): T[] => (isDraft(list) ? (original(list as never) as T[]) : list);

function applyFolderOrder(state: CollectionsState, rows: (Placement & { parent_id: string | null })[]) {
  state.folders = withOrder(plain(state.folders), rows, "parent_id");
}

function applyRequestOrder(state: CollectionsState, rows: (Placement & { collection_id: string | null })[]) {
  state.requests = withOrder(plain(state.requests), rows, "collection_id");
}

function upsertRequest(state: CollectionsState, record: RequestRecord) {
  const index = state.requests.findIndex((request) => request.id === record.id);
  if (index >= 0) state.requests[index] = record;
  else state.requests.push(record);
}

const collectionsSlice = createSlice({
  name: "collections",
  initialState: initialCollectionsState,
  reducers: {
    setSelectedFolder(state, action: PayloadAction<string | null>) {
      state.selectedFolderId = action.payload;
    },
    setSearchQuery(state, action: PayloadAction<string>) {
      state.searchQuery = action.payload;
    },
    collapseAllTreeFolders(state) {
      state.treeCollapseKey += 1;
    },
    setFilesystemCollections(state, action: PayloadAction<FilesystemCollections>) {
      const { folders, requests, rootFolderId, rootPath, projectName } = action.payload;
      const newRoot = state.sourceMode !== "filesystem" || state.filesystemRootPath !== rootPath;
      state.folders = folders;
      state.requests = requests;
      state.sourceMode = "filesystem";
      state.filesystemRootPath = rootPath;
      state.filesystemProjectName = projectName;
      if (!folders.some((folder) => folder.id === state.selectedFolderId)) state.selectedFolderId = rootFolderId;
      if (newRoot) state.treeCollapseKey += 1;
    },
    // What the actions that write a folder or request give, from the database or a project folder.
    folderAdded(state, action: PayloadAction<FolderRecord>) {
      state.folders.push(action.payload);
    },
    collectionAdded(state, action: PayloadAction<FolderRecord>) {
      state.folders.push(action.payload);
      state.selectedFolderId = action.payload.id;
    },
    requestRenamed(state, action: PayloadAction<{ id: string; name: string }>) {
      const request = state.requests.find((candidate) => candidate.id === action.payload.id);
      if (request) request.name = action.payload.name;
    },
    requestStored(state, action: PayloadAction<RequestRecord>) {
      upsertRequest(state, action.payload);
    },
    clearFilesystemCollections(state) {
      state.sourceMode = "sqlite";
      state.filesystemRootPath = null;
      state.filesystemProjectName = null;
      state.folders = [];
      state.requests = [];
      state.selectedFolderId = null;
    },
  },
  extraReducers: (builder) => {
    builder
      .addCase(fetchCollections.fulfilled, (state, action) => {
        // A database load that ends after a project was bound is dropped.
        if (action.payload.skipped || state.sourceMode === "filesystem") return;
        state.folders = action.payload.folders;
        state.requests = action.payload.requests;
        state.filesystemRootPath = null;
        state.filesystemProjectName = null;
      })
      .addCase(renameFolder.fulfilled, (state, action) => {
        const folder = state.folders.find((candidate) => candidate.id === action.payload.id);
        if (folder) folder.name = action.payload.name;
      })
      .addCase(reorderFolder.fulfilled, (state, action) => applyFolderOrder(state, action.payload))
      .addCase(moveFolder.fulfilled, (state, action) => applyFolderOrder(state, action.payload))
      .addCase(reorderRequest.fulfilled, (state, action) => applyRequestOrder(state, action.payload))
      .addCase(moveRequest.fulfilled, (state, action) => applyRequestOrder(state, action.payload))
      .addCase(deleteFolder.fulfilled, (state, action) => {
        const removed = new Set(action.payload.folderIds);
        state.folders = state.folders.filter((folder) => !removed.has(folder.id));
        state.requests = state.requests.filter((request) => !(request.collection_id !== null && removed.has(request.collection_id)));
        if (state.selectedFolderId !== null && removed.has(state.selectedFolderId)) state.selectedFolderId = null;
      })
      .addCase(deleteRequestFromDb.fulfilled, (state, action) => {
        state.requests = state.requests.filter((request) => request.id !== action.payload);
      })
      .addCase(duplicateRequestInDb.fulfilled, (state, action) => {
        state.requests.push(action.payload);
      })
      .addCase(confirmCollectionImport.fulfilled, (state, action) => {
        if (!action.payload) return;
        const removed = new Set(action.payload.replacedFolderIds);
        const added = new Set(action.payload.folders.map((folder) => folder.id));
        const addedRequests = new Set(action.payload.requests.map((request) => request.id));
        state.folders = state.folders.filter((folder) => !removed.has(folder.id) && !added.has(folder.id));
        state.requests = state.requests.filter((request) => !(request.collection_id !== null && removed.has(request.collection_id)) && !addedRequests.has(request.id));
        state.folders.push(...action.payload.folders);
        state.requests.push(...action.payload.requests);
        if (action.payload.folders.length > 0) state.selectedFolderId = action.payload.folders[0].id;
      });
  },
});

export const {
  setSelectedFolder,
  setSearchQuery,
  collapseAllTreeFolders,
  setFilesystemCollections,
  clearFilesystemCollections,
  folderAdded,
  collectionAdded,
  requestRenamed,
  requestStored,
} = collectionsSlice.actions;
export const collectionsReducer = collectionsSlice.reducer;
