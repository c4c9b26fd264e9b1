export { createHostProjectLayer } from "./layer";
export { NO_WORKSPACE_FOUND, OPEN_PROJECT_TITLE, openGitNativeProject, readProject } from "./openProject";
export { folderRelativePath, graphToCollectionTree } from "./projectRows";
export { autoSaveRequest, createFolderOnDisk, findRequestRelativePath, mergeRequestDocument, saveRequestOnDisk } from "./diskWrites";
export { SELF_WRITE_TTL_MS, anySelfWrite, isSelfWrite, markSelfWrite, normalizeWatchPath } from "./selfWrites";
export { isWatchedProjectPath, startKorvaneWatcher } from "./watcher";
export { canCommitWithConflicts, countConflictedPaths, hasConflictMarkers, type CommitCheck } from "./conflicts";
export { COLLECTION_NOT_FOUND, sqliteCollectionToGraph, type CollectionGraphInput } from "./collectionGraph";
export { EXPORT_FOLDER_TITLE, OVERWRITE_WORKSPACE_QUESTION, initializeCollectionGitProject, type ExportCollectionArgs, type ExportGit, type InitializedProject } from "./exportCollection";
