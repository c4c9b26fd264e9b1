import { createRequestDraft } from "../model";
import { createAppAsyncThunk } from "./appThunk";
import { initDraft, removeDraft } from "./requestSlice";
import { clearResponse } from "./responseSlice";
import { closeTabsByIds } from "./tabsSlice";
import { clearScriptExecution } from "./scriptExecutionSlice";

export interface ClosedRequests {
  requestIds: string[];
  folderIds?: string[];
}

/**
 * Closes the tabs of deleted requests and folders: tabs showing one of the
 * requests, or whose draft lies in one of the folders. Gives the closed tab ids.
 */
export const closeForDeletedRequests = createAppAsyncThunk(
  "tabs/closeForDeletedRequests",
  async ({ requestIds, folderIds = [] }: ClosedRequests, { dispatch, getState }) => {
    const requests = new Set(requestIds.filter((id) => id));
    const folders = new Set(folderIds.filter((id) => id));
    if (requests.size === 0 && folders.size === 0) return [];

    const state = getState();
    const closing = state.tabs.tabs
      .filter((tab) => {
        const draft = state.request.drafts[tab.id];
        return (
          (tab.requestId !== undefined && requests.has(tab.requestId)) ||
          (draft !== undefined && requests.has(draft.id)) ||
          (draft?.collectionId !== undefined && folders.has(draft.collectionId))
        );
      })
      .map((tab) => tab.id);
    if (closing.length === 0) return [];

    dispatch(closeTabsByIds(closing));
    for (const tabId of closing) {
      dispatch(removeDraft(tabId));
      dispatch(clearResponse(tabId));
      dispatch(clearScriptExecution(tabId));
    }
    // Closing every tab leaves the fall-back "Untitled Request" tab, still without a draft.
    const before = new Set(state.tabs.tabs.map((tab) => tab.id));
    const after = getState();
    for (const tab of after.tabs.tabs) {
      if (!before.has(tab.id) && !after.request.drafts[tab.id]) {
        dispatch(initDraft({ tabId: tab.id, request: createRequestDraft() }));
      }
    }
    return closing;
  },
);
