import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

// Stands in for the project folder's sync state until collections can be
// stored as project folders: nothing saves to disk or watches, so it keeps its
// initial state apart from the editor clearing a tab's mark.

export type AutoSaveState =
  | { kind: "idle" }
  | { kind: "pending" }
  | { kind: "saving" }
  | { kind: "saved" }
  | { kind: "error"; message: string };

export interface FilesystemSyncState {
  autoSave: AutoSaveState;
  /** The project watcher's last error, or null. */
  watcherError: string | null;
  /** Tabs whose request file changed on disk while they held unsaved edits. */
  diskChangedTabIds: string[];
}

const filesystemSyncSlice = createSlice({
  name: "filesystemSync",
  initialState: (): FilesystemSyncState => ({ autoSave: { kind: "idle" }, watcherError: null, diskChangedTabIds: [] }),
  reducers: {
    clearDiskChangedTab(state, action: PayloadAction<string>) {
      state.diskChangedTabIds = state.diskChangedTabIds.filter((id) => id !== action.payload);
    },
  },
});

export const { clearDiskChangedTab } = filesystemSyncSlice.actions;
export const filesystemSyncReducer = filesystemSyncSlice.reducer;
