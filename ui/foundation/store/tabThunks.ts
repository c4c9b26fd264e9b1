import { saveRequestToDb } from "../collections/collectionThunks";
import { requestRowToDraft } from "../db";
import { createRequestDraft, newId, type RequestDraft, type RequestRecord } from "../model";
import { createAppAsyncThunk } from "./appThunk";
import { initDraft, updateDraft } from "./requestSlice";
import { addTab, setActiveTab, UNTITLED_REQUEST, updateTab } from "./tabsSlice";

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

/** Stores the draft of a tab. Gives the stored record, or null when the tab has nothing to save. */
export const saveActiveTab = createAppAsyncThunk("tabs/saveActiveTab", async (tabId: string, { dispatch, getState }) => {
  const state = getState();
  const tab = state.tabs.tabs.find((candidate) => candidate.id === tabId);
  if (tab?.kind === "runner" || tab?.kind === "collection" || tab?.kind === "git") return null;
  const draft = state.request.drafts[tabId];
  if (!draft) return null;

  const collectionId = draft.collectionId ?? state.collections.selectedFolderId ?? null;
  const record = await dispatch(saveRequestToDb({ request: draft, collectionId })).unwrap();

  const changes: Partial<RequestDraft> = { name: record.name, collectionId: record.collection_id ?? undefined };
  dispatch(updateDraft({ tabId, changes }));
  dispatch(
    updateTab({
      id: tabId,
      changes: { unsaved: false, requestId: record.id, title: record.name || draft.url || UNTITLED_REQUEST },
    }),
  );
  return record;
});
