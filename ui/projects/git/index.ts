// Git for a project folder: the HTTP client over the host, the saved
// credentials, the operations on the repository, the git slice and the
// repository actions.
export { GIT_HTTP_TIMEOUT_MS, hostGitHttp, type GitHttpRequest, type GitHttpResponse } from "./httpClient";
export { credentialOrigin, mayCarryCredentials, normalizeRemoteUrl, redactUserinfo, stripRemoteUserinfo, type RemoteUserinfo } from "./remoteUrl";
export {
  createOnAuth,
  createOnAuthFailure,
  credentialsForRemote,
  getGitAuthCredentials,
  setGitAuthCredentials,
  type GitAuth,
  type GitAuthCredentials,
} from "./credentials";
export { failureText, formatGitError, GitOperationError } from "./formatGitError";
export { mapStatusMatrixRow, mergeLocalBranches, parseSymbolicHeadBranch, type GitChangeEntry, type GitChangeStatus, type StatusMatrixRow } from "./statusRows";
export { unmergedPaths } from "./unmergedPaths";
export {
  DEFAULT_GIT_IDENTITY,
  createGitOperations,
  getGitOperations,
  type GitCommitEntry,
  type GitIdentity,
  type GitOperations,
  type GitRemoteEntry,
  type GitStatus,
} from "./operations";
export { getGitLibraryFs } from "./commandFs";
export * from "./gitSlice";
export { COMMIT_HISTORY_LIMIT, OPEN_A_PROJECT_FIRST, hasGitWorkingChanges, refreshGitState, requireProjectPath } from "./actions/course";
export { GIT_TAB_TITLE, openGitUiTab } from "./actions/openUiTab";
export { refreshGitStatus } from "./actions/refreshStatus";
export { initGitRepo } from "./actions/init";
export { stageGitPaths } from "./actions/stage";
export { unstageGitPaths } from "./actions/unstage";
export { discardGitPaths, discardQuestion } from "./actions/discard";
export { ENTER_A_COMMIT_MESSAGE, STAGE_BEFORE_COMMITTING, commitGitChanges } from "./actions/commit";
export { addGitRemote, removeGitRemote, removeRemoteQuestion } from "./actions/remotes";
export { fetchGitRemote, pushGitRemote } from "./actions/sync";
export { ENTER_A_BRANCH_NAME, createGitBranch } from "./actions/createBranch";
export { clearGitFileDiff, selectGitFileDiff } from "./actions/fileDiff";
export { isWorkTreePath, REFUSED_CONFLICT_PATH } from "./conflictPath";
export {
  MARKERS_LEFT_QUESTION,
  markGitConflictResolved,
  noRequestForConflict,
  openConflictZelk,
  replaceResolvedQuestion,
  resolveGitConflict,
  type ConflictSide,
} from "./actions/conflicts";
export { exportedMessage, initializeCollectionGit, type InitializeCollectionResult } from "./actions/initializeCollection";
export { pullGitRemote } from "./actions/pull";
export { SWITCH_MAY_FAIL_LINE, UNCOMMITTED_CHANGES_LINE, UNSAVED_TABS_LINE, checkoutGitBranch, checkoutQuestion } from "./actions/checkout";
export { hasUnsavedRequestTabs } from "./actions/reloadAfterChange";
export { GitBranchMenu, type GitBranchMenuProps } from "./views/branchMenu/GitBranchMenu";
export { requestCollectionGitInit, requestGitStatusRefresh, requestGitUiTab } from "./lazyActions";
