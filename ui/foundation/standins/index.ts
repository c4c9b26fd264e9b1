// Stand-ins: what the page holds in place of parts that are not built yet,
// each named after what it stands in for and replaced by that part. Nothing
// else in the page stands in for a missing part.
//
//   filesystemSyncSlice  auto-save and watch state of a project folder, until
//                        collections can be stored as project folders
//   gitThunks            git on a root collection (handled by nobody) and the
//                        reload of a project's rows, until collections can be
//                        opened from a project folder under git
//   projectFolders       opening a project folder and writing folders and
//                        requests into it (each fails), until collections can
//                        be stored as project folders
//   treeActions          the tree's git actions (no-ops), until those views
//                        exist; its runner, import and export entries are
//                        no-ops only where a test renders the tree alone
//   StandInView          the git tab, until that view exists
//   TerminalStandIn      the tools panel's terminal, until it can run sessions
export { clearDiskChangedTab, filesystemSyncReducer, type AutoSaveState, type FilesystemSyncState } from "./filesystemSyncSlice";
export { initializeCollectionGit, refreshFilesystemCollections } from "./gitThunks";
export {
  PROJECT_FOLDERS_UNAVAILABLE,
  createFolderOnDisk,
  markSelfWrite,
  openProjectFolder,
  saveRequestOnDisk,
  type CreateFolderOnDiskArgs,
  type SaveRequestOnDiskArgs,
} from "./projectFolders";
export { standInTreeActions } from "./treeActions";
export { StandInView } from "./StandInView";
export { TerminalStandIn } from "./TerminalStandIn";
