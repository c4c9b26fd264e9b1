import { createSlice, freeze, original, type Draft, type PayloadAction } from "@reduxjs/toolkit";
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

/** Puts the entries, oldest given first, at the head of the log, newest first, within the limit. */
function prependEntries(state: Draft<NetworkLogState>, added: readonly NetworkLogEntry[]) {
  // Built from the base entries: unshift on the draft would move every entry through Immer's proxy,
  // and freezing the result would walk them all again. A frozen base holds frozen entries.
  const base = original(state)!.entries;
  const fresh = Math.min(added.length, NETWORK_LOG_LIMIT);
  // Copied by index: slicing a frozen array takes V8's slow path, several times the cost of this loop.
  const kept = Math.min(base.length, NETWORK_LOG_LIMIT - fresh);
  const entries = new Array<NetworkLogEntry>(fresh + kept);
  for (let index = 0; index < fresh; index += 1) entries[index] = added[added.length - 1 - index];
  for (let index = 0; index < kept; index += 1) entries[fresh + index] = base[index];
  if (Object.isFrozen(base)) {
    for (let index = 0; index < fresh; index += 1) freeze(entries[index], true);
    freeze(entries);
  }
  state.entries = entries;
}

const networkLogSlice = createSlice({
  name: "networkLog",
  initialState: networkLogInitialState,
  reducers: {
    appendNetworkLog(state, action: PayloadAction<NetworkLogEntry>) {
      prependEntries(state, [action.payload]);
    },
    /** Several entries in the order they were sent, in one change of the log (the runner's batches). */
    appendNetworkLogEntries(state, action: PayloadAction<NetworkLogEntry[]>) {
      if (action.payload.length > 0) prependEntries(state, action.payload);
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

export const { appendNetworkLog, appendNetworkLogEntries, clearNetworkLog, selectNetworkLogEntry } = networkLogSlice.actions;
export const networkLogReducer = networkLogSlice.reducer;

// The root state's `networkLog` member is this slice once the module is part of the program.
declare module "../../foundation/store" {
  interface LazySlices {
    networkLog: NetworkLogState;
  }
}
