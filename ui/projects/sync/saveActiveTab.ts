import type { RequestDraft } from "../../foundation/model";
import { createAppAsyncThunk, UNTITLED_REQUEST, updateDraft, updateTab } from "../../foundation/store";
import { saveRequestToDb } from "./collectionActions";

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
