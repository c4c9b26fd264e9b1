import { fetchCollections } from "../../foundation/collections";
import { folderRowToSettings, saveFolderSettings } from "../../foundation/db";
import type { FolderRecord } from "../../foundation/model";
import { createAppAsyncThunk, updateTab, warnOnFailure } from "../../foundation/store";
import { markSettingsSaved, selectSettingsDraft } from "./collectionSettingsSlice";

export const NO_SETTINGS_DRAFT = "No settings draft";

/** Writes the draft into its folder's row, reloads the tree and marks the draft saved. */
export const saveCollectionSettings = createAppAsyncThunk(
  "collectionSettings/save",
  async (_: void, { dispatch, getState, rejectWithValue }) => {
    const draft = selectSettingsDraft(getState());
    if (!draft) return rejectWithValue(NO_SETTINGS_DRAFT);
    const row: FolderRecord = await saveFolderSettings(draft.folderId, draft.settings);
    // The row is saved; a tree that fails to reload shows the old names until the next load.
    await dispatch(fetchCollections()).then(warnOnFailure);
    dispatch(markSettingsSaved({ settings: folderRowToSettings(row), name: row.name, folderId: draft.folderId }));
    if (draft.tabId) dispatch(updateTab({ id: draft.tabId, changes: { unsaved: false, title: row.name } }));
    return row;
  },
);
