import { pinDraftBases, releaseDraftBases } from "./lastRead";
import type { ProjectLayer } from "./projectLayer";
import { markSelfWrite } from "./selfWrites";

// The layer, with the folder format and its schemas, loads with the first
// project operation, so the boot script does not carry it. Marking a write
// and pinning what tabs rest on stay at hand: they are synchronous, and the
// watcher and the autosave read the same marks and pins.
let loaded: Promise<ProjectLayer> | null = null;
function layer(): Promise<ProjectLayer> {
  if (!loaded) {
    loaded = import("./layer").then((module) => module.createHostProjectLayer());
    // A failed load is tried again by the next operation.
    loaded.catch(() => {
      loaded = null;
    });
  }
  return loaded;
}

const hostLayer: ProjectLayer = {
  openProject: async (options) => (await layer()).openProject(options),
  readProject: async (workspaceRootPath, projectPath, changedPaths) => (await layer()).readProject(workspaceRootPath, projectPath, changedPaths),
  createFolderOnDisk: async (args) => (await layer()).createFolderOnDisk(args),
  saveRequestOnDisk: async (args) => (await layer()).saveRequestOnDisk(args),
  autoSaveRequest: async (args) => (await layer()).autoSaveRequest(args),
  markSelfWrite,
  pinDraftBases,
  releaseDraftBases,
  startWatcher: async (options) => (await layer()).startWatcher(options),
};

/** The project folders of the host, read, written and watched. */
export function projectLayer(): ProjectLayer {
  return hostLayer;
}
