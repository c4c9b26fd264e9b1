import { createAction, createSlice } from "@reduxjs/toolkit";

// Stands in for the collection runner's state until a collection can be run
// as a batch: it knows only which tab holds the runner session.
export interface RunnerState {
  tabId: string | null;
}

const runnerSlice = createSlice({
  name: "runner",
  initialState: (): RunnerState => ({ tabId: null }),
  reducers: {
    closeRunnerSession() {
      return { tabId: null };
    },
  },
});

export const { closeRunnerSession } = runnerSlice.actions;
export const runnerReducer = runnerSlice.reducer;

/** Asked for by the collection settings view; nothing handles it until a collection can be run as a batch. */
export const openRunner = createAction<{ collectionId: string | null; folderId: string | null }>("runner/open");
