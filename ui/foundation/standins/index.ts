// Stand-ins: what the page holds in place of parts that are not built yet,
// each named after what it stands in for and replaced by that part. Nothing
// else in the page stands in for a missing part.
//
//   gitSlice, gitThunks  the git client's state, its reads and the actions the
//                        collection settings view asks for (handled by
//                        nobody), until project folders can be kept in git
//   treeActions          the tree's route-scan and git-panel actions (no-ops),
//                        until those views exist; its runner, import and export
//                        entries are no-ops only where a test renders the tree
//                        alone
//   StandInView          the git tab, until that view exists
//   TerminalStandIn      the tools panel's terminal, until it can run sessions
//
// The root state also keeps a `scanner` key, held empty until source code can
// be scanned for routes.
export {
  clearGitProject,
  getGitBinding,
  gitReducer,
  initialGitState,
  initializeCollectionGit,
  openGitUiTab,
  setGitBusy,
  setGitError,
  setGitProjectBound,
  setGitSuccess,
  type GitRemote,
  type GitState,
  type GitStatus,
} from "./gitSlice";
export { refreshGitStatus } from "./gitThunks";
export { standInTreeActions } from "./treeActions";
export { StandInView } from "./StandInView";
export { TerminalStandIn } from "./TerminalStandIn";
