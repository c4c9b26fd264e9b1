import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import type { FolderRecord, RequestRecord } from "../model";
import {
  confirmCollectionImport,
  createCollection,
  createFolder,
  deleteFolder,
  deleteRequestFromDb,
  duplicateRequestInDb,
  fetchCollections,
  moveFolder,
  moveRequest,
  renameFolder,
  renameRequest,
  reorderFolder,
  reorderRequest,
  saveRequestToDb,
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

// One pass over the list, looking each entry up in the new order: a move
// renumbers every sibling, and a search of the list per sibling would touch
// (and have Immer wrap) every entry thousands of times.
function applyFolderOrder(state: CollectionsState, rows: (Placement & { parent_id: string | null })[]) {
  const placed = new Map(rows.map((row) => [row.id, row]));
  for (const folder of state.folders) {
    const row = placed.get(folder.id);
    if (!row) continue;
    folder.parent_id = row.parent_id;
    folder.sort_order = row.sort_order;
  }
}

function applyRequestOrder(state: CollectionsState, rows: (Placement & { collection_id: string | null })[]) {
  const placed = new Map(rows.map((row) => [row.id, row]));
  for (const request of state.requests) {
    const row = placed.get(request.id);
    if (!row) continue;
    request.collection_id = row.collection_id;
    request.sort_order = row.sort_order;
  }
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
      .addCase(createFolder.fulfilled, (state, action) => {
        state.folders.push(action.payload);
      })
      .addCase(createCollection.fulfilled, (state, action) => {
        state.folders.push(action.payload);
        state.selectedFolderId = action.payload.id;
      })
      .addCase(renameFolder.fulfilled, (state, action) => {
        const folder = state.folders.find((candidate) => candidate.id === action.payload.id);
        if (folder) folder.name = action.payload.name;
      })
      .addCase(renameRequest.fulfilled, (state, action) => {
        const request = state.requests.find((candidate) => candidate.id === action.payload.id);
        if (request) request.name = action.payload.name;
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
      .addCase(saveRequestToDb.fulfilled, (state, action) => upsertRequest(state, action.payload))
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

export const { setSelectedFolder, setSearchQuery, collapseAllTreeFolders, setFilesystemCollections, clearFilesystemCollections } =
  collectionsSlice.actions;
export const collectionsReducer = collectionsSlice.reducer;
