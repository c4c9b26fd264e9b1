import { newId } from "../foundation/model";
import { addTab, createAppAsyncThunk, setActiveTab, updateTab } from "../foundation/store";
import { cancelActiveRun } from "./activeRun";
import { buildRunnerQueue } from "./queue";
import { openRunnerSession } from "./runnerSlice";

export const FALLBACK_COLLECTION_NAME = "Collection";

/**
 * Opens a session for a collection, or one folder of it, in the one runner
 * tab. A run of the session it replaces is cancelled: its results would
 * belong to a session that is gone.
 */
export const openRunner = createAppAsyncThunk(
  "runner/open",
  async ({ collectionId, folderId = null }: { collectionId: string; folderId?: string | null }, { dispatch, getState }) => {
    const state = getState();
    const { folders, requests } = state.collections;
    const nameOf = (id: string | null) => (id === null ? undefined : folders.find((folder) => folder.id === id)?.name);
    const collectionName = (folderId !== null ? nameOf(folderId) : undefined) ?? nameOf(collectionId) ?? FALLBACK_COLLECTION_NAME;
    const queue = buildRunnerQueue(collectionId, folderId, folders, requests);
    const title = `Runner · ${collectionName}`;

    const existing = state.tabs.tabs.find((tab) => tab.kind === "runner");
    let tabId: string;
    if (existing) {
      tabId = existing.id;
      dispatch(updateTab({ id: tabId, changes: { title, runnerCollectionId: collectionId, runnerFolderId: folderId } }));
      dispatch(setActiveTab(tabId));
    } else {
      tabId = newId();
      dispatch(addTab({ id: tabId, title, kind: "runner", runnerCollectionId: collectionId, runnerFolderId: folderId }));
    }
    cancelActiveRun();
    dispatch(openRunnerSession({ tabId, collectionId, folderId, collectionName, queue }));
    return { tabId };
  },
);
