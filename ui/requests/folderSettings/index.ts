// Folder settings: reading them from a row, their inheritance down the tree, and the settings tab's draft.
export { emptyFolderSettings, folderRowToSettings, type FolderSettingsColumns } from "../../foundation/db";
export { evaluateJsonPath } from "./jsonPath";
export {
  applyFolderInheritance,
  collectFolderScripts,
  collectPostResponseVars,
  extractPostResponseVariables,
  getFolderChain,
  getFolderPresets,
  isAuthSet,
  joinScripts,
  joinStageScripts,
  mergeFolderHeaders,
  mergeFolderVariables,
  resolveInheritedAuth,
  type ChainFolder,
  type ChainPresets,
  type FolderChainEntry,
  type FolderScripts,
  type InheritedRequest,
} from "./inheritance";
export {
  OVERVIEW_SUB_TAB,
  closeSettingsDraft,
  collectionSettingsReducer,
  initialCollectionSettingsState,
  markSettingsSaved,
  openSettingsDraft,
  patchSettingsDraft,
  selectSettingsDraft,
  setSettingsSubTab,
  type CollectionSettingsState,
  type FolderSettingsDraft,
  type MarkSettingsSavedPayload,
  type OpenSettingsDraftPayload,
} from "./collectionSettingsSlice";
export { FOLDER_NOT_FOUND, openCollectionSettings, type OpenCollectionSettingsResult } from "./openCollectionSettings";
export { NO_SETTINGS_DRAFT, saveCollectionSettings } from "./saveCollectionSettings";
