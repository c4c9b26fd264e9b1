import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import type { HttpResponsePayload } from "../host";

/** A tab's last response, as the send pipeline keeps it (it may add fields such as `query_support`). */
export type StoredResponse = HttpResponsePayload & Record<string, unknown>;

export interface ResponseState {
  responses: Record<string, StoredResponse>;
  /** True while a send of that tab is in flight. */
  loading: Record<string, boolean>;
}

const responseSlice = createSlice({
  name: "response",
  initialState: (): ResponseState => ({ responses: {}, loading: {} }),
  reducers: {
    setLoading(state, action: PayloadAction<{ tabId: string; loading: boolean }>) {
      state.loading[action.payload.tabId] = action.payload.loading;
    },
    setResponse(state, action: PayloadAction<{ tabId: string; response: StoredResponse }>) {
      state.responses[action.payload.tabId] = action.payload.response;
      state.loading[action.payload.tabId] = false;
    },
    clearResponse(state, action: PayloadAction<string>) {
      delete state.responses[action.payload];
      delete state.loading[action.payload];
    },
    replaceResponses(state, action: PayloadAction<Record<string, StoredResponse>>) {
      state.responses = action.payload;
      state.loading = {};
    },
  },
});

export const { setLoading, setResponse, clearResponse, replaceResponses } = responseSlice.actions;
export const responseReducer = responseSlice.reducer;
