import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import { createRequestDraft, type RequestDraft } from "../model";
import { initialRequestTabId } from "./tabsSlice";

export interface RequestState {
  /** Tab id → the request that tab edits. Runner, collection and git tabs have none. */
  drafts: Record<string, RequestDraft>;
}

const requestSlice = createSlice({
  name: "request",
  initialState: (): RequestState => ({ drafts: { [initialRequestTabId]: createRequestDraft() } }),
  reducers: {
    initDraft(state, action: PayloadAction<{ tabId: string; request?: RequestDraft }>) {
      state.drafts[action.payload.tabId] = action.payload.request ?? createRequestDraft();
    },
    updateDraft(state, action: PayloadAction<{ tabId: string; changes: Partial<RequestDraft> }>) {
      const draft = state.drafts[action.payload.tabId];
      if (draft) Object.assign(draft, action.payload.changes);
    },
    setDraft(state, action: PayloadAction<{ tabId: string; request: RequestDraft }>) {
      state.drafts[action.payload.tabId] = action.payload.request;
    },
    removeDraft(state, action: PayloadAction<string>) {
      delete state.drafts[action.payload];
    },
    replaceDrafts(state, action: PayloadAction<Record<string, RequestDraft>>) {
      state.drafts = action.payload;
    },
  },
});

export const { initDraft, updateDraft, setDraft, removeDraft, replaceDrafts } = requestSlice.actions;
export const requestReducer = requestSlice.reducer;
