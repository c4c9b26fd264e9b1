import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

/** The latest autosave report; one record for every request, the latest wins. */
export type AutoSaveStatus =
  | { kind: "idle" }
  | { kind: "pending"; requestId: string }
  | { kind: "saving"; requestId: string }
  | { kind: "saved"; requestId: string; at: number }
  | { kind: "error"; requestId: string; message: string };

export interface FilesystemSyncState {
  autoSave: AutoSaveStatus;
  /** Request tabs whose unsaved edits were kept when the project was reloaded from disk. */
  diskChangedTabIds: string[];
  watcherActive: boolean;
  /** The message of the last failure to start the watch, or null. */
  watcherError: string | null;
  /** Why the last read of the project folder failed, until one succeeds; null when it did not. */
  reloadError: string | null;
}

export function initialFilesystemSyncState(): FilesystemSyncState {
  return { autoSave: { kind: "idle" }, diskChangedTabIds: [], watcherActive: false, watcherError: null, reloadError: null };
}

const filesystemSyncSlice = createSlice({
  name: "filesystemSync",
  initialState: initialFilesystemSyncState,
  reducers: {
    setAutoSaveStatus(state, action: PayloadAction<AutoSaveStatus>) {
      const next = action.payload;
      // Every keystroke reports "pending" again; the same report keeps the state, so the status bar does not redraw per key.
      if (next.kind === "pending" && state.autoSave.kind === "pending" && state.autoSave.requestId === next.requestId) return;
      state.autoSave = next;
    },
    setDiskChangedTabIds(state, action: PayloadAction<string[]>) {
      state.diskChangedTabIds = action.payload;
    },
    clearDiskChangedTab(state, action: PayloadAction<string>) {
      state.diskChangedTabIds = state.diskChangedTabIds.filter((id) => id !== action.payload);
    },
    setWatcherActive(state, action: PayloadAction<boolean>) {
      state.watcherActive = action.payload;
    },
    setWatcherError(state, action: PayloadAction<string | null>) {
      state.watcherError = action.payload;
    },
    setReloadError(state, action: PayloadAction<string | null>) {
      state.reloadError = action.payload;
    },
    resetFilesystemSync() {
      return initialFilesystemSyncState();
    },
  },
});

export const { setAutoSaveStatus, setDiskChangedTabIds, clearDiskChangedTab, setWatcherActive, setWatcherError, setReloadError, resetFilesystemSync } =
  filesystemSyncSlice.actions;
export const filesystemSyncReducer = filesystemSyncSlice.reducer;
