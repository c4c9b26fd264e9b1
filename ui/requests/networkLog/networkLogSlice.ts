import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import type { NetworkLogEntry } from "./networkLogEntry";

export const NETWORK_LOG_LIMIT = 500;

export interface NetworkLogState {
  /** Newest first. */
  entries: NetworkLogEntry[];
  selectedId: string | null;
}

export function networkLogInitialState(): NetworkLogState {
  return { entries: [], selectedId: null };
}

const networkLogSlice = createSlice({
  name: "networkLog",
  initialState: networkLogInitialState,
  reducers: {
    appendNetworkLog(state, action: PayloadAction<NetworkLogEntry>) {
      state.entries.unshift(action.payload);
      if (state.entries.length > NETWORK_LOG_LIMIT) state.entries.length = NETWORK_LOG_LIMIT;
    },
    clearNetworkLog(state) {
      state.entries = [];
      state.selectedId = null;
    },
    selectNetworkLogEntry(state, action: PayloadAction<string | null>) {
      state.selectedId = action.payload;
    },
  },
});

export const { appendNetworkLog, clearNetworkLog, selectNetworkLogEntry } = networkLogSlice.actions;
export const networkLogReducer = networkLogSlice.reducer;

// The root state's `networkLog` member is this slice once the module is part of the program.
declare module "../../foundation/store/rootState" {
  interface LazySlices {
    networkLog: NetworkLogState;
  }
}
