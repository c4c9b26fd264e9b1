import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import { renameFolder } from "../../foundation/collections";
import type { FolderSettings } from "../../foundation/model";
import type { RootState } from "../../foundation/store";

/** The settings of one folder while its settings tab edits them. */
export interface FolderSettingsDraft {
  folderId: string;
  name: string;
  settings: FolderSettings;
  dirty: boolean;
  activeSubTab: string;
  tabId: string;
}

export interface CollectionSettingsState {
  draft: FolderSettingsDraft | null;
}

export interface OpenSettingsDraftPayload {
  folderId: string;
  name: string;
  settings: FolderSettings;
  dirty?: boolean;
  subTab?: string;
  tabId: string;
}

export interface MarkSettingsSavedPayload {
  settings: FolderSettings;
  name?: string;
  /** When given, the draft is marked only if it still belongs to this folder. */
  folderId?: string;
}

export const OVERVIEW_SUB_TAB = "overview";

export const initialCollectionSettingsState = (): CollectionSettingsState => ({ draft: null });

const collectionSettingsSlice = createSlice({
  name: "collectionSettings",
  initialState: initialCollectionSettingsState,
  reducers: {
    openSettingsDraft(state, action: PayloadAction<OpenSettingsDraftPayload>) {
      const { folderId, name, settings, dirty, subTab, tabId } = action.payload;
      state.draft = { folderId, name, settings, dirty: dirty ?? false, activeSubTab: subTab || OVERVIEW_SUB_TAB, tabId };
    },
    patchSettingsDraft(state, action: PayloadAction<Partial<FolderSettings>>) {
      if (!state.draft) return;
      Object.assign(state.draft.settings, action.payload);
      state.draft.dirty = true;
    },
    setSettingsSubTab(state, action: PayloadAction<string>) {
      if (state.draft) state.draft.activeSubTab = action.payload;
    },
    markSettingsSaved(state, action: PayloadAction<MarkSettingsSavedPayload>) {
      const { settings, name, folderId } = action.payload;
      // A save that finishes after its draft was closed or replaced must not
      // write one folder's settings into another folder's draft.
      if (!state.draft || (folderId !== undefined && state.draft.folderId !== folderId)) return;
      state.draft.settings = settings;
      if (name) state.draft.name = name;
      state.draft.dirty = false;
    },
    closeSettingsDraft(state) {
      state.draft = null;
    },
  },
  extraReducers: (builder) => {
    // A rename in the tree reaches the open draft's heading; its edits stay as they are.
    builder.addCase(renameFolder.fulfilled, (state, action) => {
      if (state.draft?.folderId === action.payload.id) state.draft.name = action.payload.name;
    });
  },
});

export const { openSettingsDraft, patchSettingsDraft, setSettingsSubTab, markSettingsSaved, closeSettingsDraft } = collectionSettingsSlice.actions;
export const collectionSettingsReducer = collectionSettingsSlice.reducer;

/** The draft, or null. */
export function selectSettingsDraft(state: Pick<RootState, "collectionSettings">): FolderSettingsDraft | null {
  return state.collectionSettings.draft;
}

// The root state's `collectionSettings` member is this slice once the module is part of the program.
declare module "../../foundation/store" {
  interface LazySlices {
    collectionSettings: CollectionSettingsState;
  }
}
