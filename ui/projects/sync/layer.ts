import type { ProjectLayer } from "./projectLayer";
import { createHostGitNativeFs } from "../fs";
import { autoSaveRequest, createFolderOnDisk, saveRequestOnDisk } from "./diskWrites";
import { openGitNativeProject, readProject } from "./openProject";
import { pinDraftBases, releaseDraftBases } from "./lastRead";
import { markSelfWrite } from "./selfWrites";
import { startKorvaneWatcher } from "./watcher";

/** The project layer over the host's file-system service. */
export function createHostProjectLayer(): ProjectLayer {
  const fs = createHostGitNativeFs();
  return {
    openProject: (options) => openGitNativeProject(fs, options),
    readProject: (workspaceRootPath, projectPath, changedPaths) => readProject(fs, workspaceRootPath, projectPath, changedPaths),
    createFolderOnDisk: (args) => createFolderOnDisk(fs, args),
    saveRequestOnDisk: (args) => saveRequestOnDisk(fs, args),
    autoSaveRequest: (args) => autoSaveRequest(fs, args),
    markSelfWrite,
    pinDraftBases,
    releaseDraftBases,
    startWatcher: startKorvaneWatcher,
  };
}
