export { createHostProjectLayer } from "./layer";
export { NO_WORKSPACE_FOUND, OPEN_PROJECT_TITLE, openGitNativeProject, readProject } from "./openProject";
export { folderRelativePath, graphToCollectionTree } from "./projectRows";
export { autoSaveRequest, createFolderOnDisk, findRequestRelativePath, mergeRequestDocument, saveRequestOnDisk } from "./diskWrites";
export { SELF_WRITE_TTL_MS, anySelfWrite, isSelfWrite, markSelfWrite, normalizeWatchPath } from "./selfWrites";
export { isWatchedProjectPath, startKorvaneWatcher } from "./watcher";
export { canCommitWithConflicts, countConflictedPaths, hasConflictMarkers, type CommitCheck } from "./conflicts";
export { COLLECTION_NOT_FOUND, sqliteCollectionToGraph, type CollectionGraphInput } from "./collectionGraph";
export { EXPORT_FOLDER_TITLE, OVERWRITE_WORKSPACE_QUESTION, initializeCollectionGitProject, type ExportCollectionArgs, type ExportGit, type InitializedProject } from "./exportCollection";
// The store actions of a bound project folder: reading, watching and autosaving it, and the
// collection actions that write to it.
export * from "./projectLayer";
export { projectLayer } from "./hostLayer";
export { projectFilesChanged } from "./projectFacts";
export { AUTO_SAVE_DEBOUNCE_MS, AutoSaveScheduler, type AutoSaveSchedulerOptions } from "./autoSaveScheduler";
export { applyTabReload, planDiskReload, planFullTabReload, type DiskReloadInput, type DiskReloadPlan, type TabReloadUpdate } from "./reloadPlan";
export {
  CHANGED_ON_DISK_SAVE,
  DISK_REFRESH_DELAY_MS,
  GIT_STATUS_AFTER_SAVE_MS,
  MERGE_CONFLICT_SAVE,
  WATCH_DEBOUNCE_MS,
  autoSaveTabIfFilesystem,
  cancelAutoSaves,
  dropWaitingAutoSaves,
  closeFilesystemProject,
  leaveProject,
  overwriteWithDraft,
  projectWorkspaceRoot,
  refreshFilesystemCollections,
  refreshFromDisk,
  reloadTabFromDisk,
  scheduleAutoSave,
  scheduleDiskRefresh,
  startWatcher,
  stopWatcher,
} from "./syncActions";
export { nextProjectEpoch } from "./projectEpoch";
export { REQUEST_NOT_FOUND, createCollection, createFolder, renameRequest, saveRequestToDb } from "./collectionActions";
export { saveActiveTab } from "./saveActiveTab";
