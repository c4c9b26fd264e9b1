import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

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
