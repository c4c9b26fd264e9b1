import { fetchCollections } from "../../foundation/collections";
import { saveFolderSettings } from "../../foundation/db";
import type { FolderRecord } from "../../foundation/model";
import { createAppAsyncThunk, updateTab } from "../../foundation/store";
import { markSettingsSaved, selectSettingsDraft } from "./collectionSettingsSlice";
import { folderRowToSettings } from "./folderRow";

export const NO_SETTINGS_DRAFT = "No settings draft";

/** Writes the draft into its folder's row, reloads the tree and marks the draft saved. */
export const saveCollectionSettings = createAppAsyncThunk(
  "collectionSettings/save",
  async (_: void, { dispatch, getState }): Promise<FolderRecord> => {
    const draft = selectSettingsDraft(getState());
    if (!draft) throw new Error(NO_SETTINGS_DRAFT);
    const row = await saveFolderSettings(draft.folderId, draft.settings);
    await dispatch(fetchCollections());
    dispatch(markSettingsSaved({ settings: folderRowToSettings(row), name: row.name, folderId: draft.folderId }));
    if (draft.tabId) dispatch(updateTab({ id: draft.tabId, changes: { unsaved: false, title: row.name } }));
    return row;
  },
);
