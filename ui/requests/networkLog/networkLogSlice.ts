import { createSlice, freeze, original, type PayloadAction } from "@reduxjs/toolkit";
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
      // Built from the base entries: unshift on the draft would move every entry through Immer's proxy,
      // and freezing the result would walk them all again. A frozen base holds frozen entries.
      const base = original(state)!.entries;
      // Copied by index: slicing a frozen array takes V8's slow path, several times the cost of this loop.
      const kept = Math.min(base.length, NETWORK_LOG_LIMIT - 1);
      const entries = new Array<NetworkLogEntry>(kept + 1);
      entries[0] = action.payload;
      for (let index = 0; index < kept; index += 1) entries[index + 1] = base[index];
      if (Object.isFrozen(base)) {
        freeze(action.payload, true);
        freeze(entries);
      }
      state.entries = entries;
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
declare module "../../foundation/store" {
  interface LazySlices {
    networkLog: NetworkLogState;
  }
}
