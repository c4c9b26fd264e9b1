import { createSlice, freeze, original, type PayloadAction } from "@reduxjs/toolkit";
import { clearHistory, insertHistory, listHistory } from "../db";
import type { HistoryEntry } from "../model";
import { createAppAsyncThunk } from "./appThunk";

export interface HistoryState {
  /** Newest first. */
  entries: HistoryEntry[];
  loading: boolean;
}

export type NewHistoryEntry = Pick<
  HistoryEntry,
  "request_id" | "method" | "url" | "status_code" | "duration_ms" | "response_size" | "request_snapshot_json" | "response_snapshot_json"
>;

export const fetchHistory = createAppAsyncThunk("history/fetch", async (_: void, { getState }) =>
  listHistory(getState().workspaces.activeWorkspaceId),
);

/*
 * The row is written with the next batch of history rows (see insertHistory), after the send that adds
 * it has shown its answer, and joins the list once it is stored. The workspace is the one active when
 * the row was asked for.
 */
export const addHistory = createAppAsyncThunk("history/add", async (entry: NewHistoryEntry, { getState }) =>
  insertHistory(entry, getState().workspaces.activeWorkspaceId),
);

export const clearHistoryEntries = createAppAsyncThunk("history/clear", async (_: void, { getState }) => {
  await clearHistory(getState().workspaces.activeWorkspaceId);
});

const historySlice = createSlice({
  name: "history",
  initialState: (): HistoryState => ({ entries: [], loading: false }),
  reducers: {
    replaceHistory(state, action: PayloadAction<HistoryEntry[]>) {
      state.entries = action.payload;
    },
  },
  extraReducers: (builder) => {
    builder
      .addCase(fetchHistory.pending, (state) => {
        state.loading = true;
      })
      .addCase(fetchHistory.fulfilled, (state, action) => {
        state.entries = action.payload;
        state.loading = false;
      })
      .addCase(fetchHistory.rejected, (state) => {
        // The previous entries stay.
        state.loading = false;
      })
      .addCase(addHistory.fulfilled, (state, action) => {
        // A new array from the base entries: unshift on the draft would move every entry through Immer's proxy,
        // and freezing the result would walk them all again, once per send. A frozen base holds frozen entries.
        // concat copies a frozen array at about half the cost per entry of a spread.
        const base = original(state)!.entries;
        const entries = [action.payload].concat(base);
        if (Object.isFrozen(base)) {
          freeze(action.payload, true);
          freeze(entries);
        }
        state.entries = entries;
      })
      .addCase(clearHistoryEntries.fulfilled, (state) => {
        state.entries = [];
      });
  },
});

export const { replaceHistory } = historySlice.actions;
export const historyReducer = historySlice.reducer;
