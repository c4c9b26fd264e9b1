// The page's access to its stored workspaces, folders, requests, history and settings.
export {
  ACTIVE_WORKSPACE_KEY,
  DATABASE_URL,
  DEFAULT_SETTINGS,
  DEFAULT_WORKSPACE_ID,
  DEFAULT_WORKSPACE_NAME,
  WORKSPACE_GIT_PROJECTS_KEY,
  WORKSPACE_ID_PARAM,
} from "./constants";
export { cookieSchemaIsCurrent, ensureCookieSchema, getDb, hasColumn, repairSchema, withTransaction } from "./connection";
export { ensureDefaultWorkspace, loadSettings, saveSettings } from "./settings";
export { emptyFolderSettings, folderRowToSettings, folderSettingsToColumns, type FolderSettingsColumns } from "./folderSettings";
export {
  createFolderRow,
  deleteFolderRow,
  listChildFolders,
  listDescendantFolderIds,
  listFolders,
  moveFolderRow,
  renameFolderRow,
  saveFolderSettings,
  type FolderOrder,
} from "./folders";
export {
  deleteRequestRow,
  draftToRequestRow,
  duplicateRequestRow,
  listFolderRequests,
  listWorkspaceRequests,
  moveRequestRow,
  parseScripts,
  parseTags,
  renameRequestRow,
  requestRowToDraft,
  saveRequestRow,
  type RequestOrder,
} from "./requests";
export { clearHistory, flushHistory, insertHistory, listHistory, type NewHistoryEntry } from "./history";
export {
  IMPORTED_ENVIRONMENT_NAME,
  buildFolderGraph,
  childFolderNames,
  collectDescendantIds,
  importCollectionGraph,
  type ImportGraphOptions,
  type ImportedEnvironment,
  type ImportedGraph,
} from "./graph";
export type { SqlDatabase } from "../host";
export type {
  AppSettings,
  CollectionGraph,
  FolderRecord,
  FolderSettings,
  HistoryEntry,
  RequestRecord,
  TabRecord,
  WorkspaceRecord,
} from "../model";
