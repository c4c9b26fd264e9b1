// Collections kept in a project folder: the sync state, the store actions
// that read, watch and autosave the folder, the workspace operations (each
// rebinds the folder), and the slot where the project layer is handed in.
export * from "./filesystemSyncSlice";
export * from "./projectLayer";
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
export { openProject, openedProjectMessage, showOpenedProject } from "./openProject";
export { nextProjectEpoch } from "./projectEpoch";
export { rebindProject } from "./rebindProject";
export * from "./workspaceThunks";
