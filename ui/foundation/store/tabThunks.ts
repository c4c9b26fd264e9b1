import { requestRowToDraft } from "../db";
import { createRequestDraft, newId, type RequestDraft, type RequestRecord } from "../model";
import { createAppAsyncThunk } from "./appThunk";
import { initDraft } from "./requestSlice";
import { addTab, setActiveTab } from "./tabsSlice";

export interface OpenRequestArgs {
  savedRequest?: RequestRecord;
  request?: RequestDraft;
  title?: string;
  forceNew?: boolean;
}

/** Shows a request in a tab: the tab already showing it, else a new one. Gives the tab id. */
export const openRequest = createAppAsyncThunk("tabs/openRequest", async (args: OpenRequestArgs | undefined, { dispatch, getState }) => {
  const { savedRequest, request, title, forceNew } = args ?? {};
  const requestId = savedRequest?.id ?? request?.id;

  if (requestId && !forceNew) {
    const state = getState();
    const showing =
      state.tabs.tabs.find((tab) => tab.requestId === requestId) ?? state.tabs.tabs.find((tab) => state.request.drafts[tab.id]?.id === requestId);
    if (showing) {
      dispatch(setActiveTab(showing.id));
      return showing.id;
    }
  }

  const draft = request ?? (savedRequest ? requestRowToDraft(savedRequest) : createRequestDraft(title));
  const tabId = newId();
  dispatch(addTab({ id: tabId, title: draft.name, requestId: savedRequest?.id ?? draft.id }));
  dispatch(initDraft({ tabId, request: draft }));
  return tabId;
});
