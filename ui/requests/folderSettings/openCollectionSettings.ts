import { newId } from "../../foundation/model";
import { addTab, createAppAsyncThunk, setActiveTab, updateTab } from "../../foundation/store";
import { openSettingsDraft, selectSettingsDraft } from "./collectionSettingsSlice";
import { folderRowToSettings } from "../../foundation/db";

export const FOLDER_NOT_FOUND = "Folder not found";

export interface OpenCollectionSettingsResult {
  tabId: string;
  folderId: string;
  /** Another folder's unsaved draft was brought forward instead. */
  blocked: boolean;
}

/** Shows a folder's settings in the one settings tab; a dirty draft of another folder blocks it. */
export const openCollectionSettings = createAppAsyncThunk(
  "collectionSettings/open",
  async (folderId: string, { dispatch, getState, rejectWithValue }) => {
    const state = getState();
    const folder = state.collections.folders.find((candidate) => candidate.id === folderId);
    if (!folder) return rejectWithValue(FOLDER_NOT_FOUND);

    const draft = selectSettingsDraft(state);
    const draftTabExists = !!draft && state.tabs.tabs.some((tab) => tab.id === draft.tabId);
    if (draft && draft.dirty && draft.folderId !== folderId && draftTabExists) {
      dispatch(setActiveTab(draft.tabId));
      return { tabId: draft.tabId, folderId: draft.folderId, blocked: true } satisfies OpenCollectionSettingsResult;
    }

    const ownDraft = draft && draft.folderId === folderId ? draft : null;
    const dirty = ownDraft?.dirty ?? false;
    const settings = ownDraft && ownDraft.dirty ? ownDraft.settings : folderRowToSettings(folder);

    const existing = state.tabs.tabs.find((tab) => tab.kind === "collection");
    let tabId: string;
    if (existing) {
      tabId = existing.id;
      dispatch(updateTab({ id: tabId, changes: { title: folder.name, collectionFolderId: folderId, unsaved: dirty } }));
      dispatch(setActiveTab(tabId));
    } else {
      tabId = newId();
      dispatch(addTab({ id: tabId, title: folder.name, kind: "collection", collectionFolderId: folderId }));
    }

    dispatch(openSettingsDraft({ folderId, name: folder.name, settings, tabId, dirty }));
    return { tabId, folderId, blocked: false } satisfies OpenCollectionSettingsResult;
  },
);
