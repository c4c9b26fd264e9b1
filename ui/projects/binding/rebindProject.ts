import { clearFilesystemCollections } from "../../foundation/collections";
import { requestGitStatusRefresh } from "../git";
import { leaveProject, nextProjectEpoch, projectLayer, startWatcher, type OpenedProject } from "../sync";
import { showOpenedProject } from "./openProject";
import { clearGitProject, createAppAsyncThunk, failureMessage, setGitBusy, setGitError, warnOnFailure } from "../../foundation/store";
import { persistActiveGitBinding, type GitBinding } from "../../foundation/workspaces";

/**
 * Binds the window to a workspace's project folder again, or with null leaves
 * project mode. Never fails: a project that cannot be opened leaves project
 * mode, its message is kept as the git error, and the stored binding stays
 * for the next start.
 */
export const rebindProject = createAppAsyncThunk("git/rebindProject", async (binding: GitBinding | null, { dispatch, getState }): Promise<OpenedProject | null> => {
  await leaveProject(dispatch);
  const unbind = () => {
    dispatch(clearGitProject());
    dispatch(clearFilesystemCollections());
  };
  if (!binding) {
    unbind();
    return null;
  }
  dispatch(setGitBusy(true));
  dispatch(setGitError(null));
  try {
    // No picker and no new workspace: the folder is the one the binding names.
    const opened = await projectLayer().openProject({ projectPath: binding.projectPath, createIfMissing: false });
    if (!opened) {
      unbind();
      return null;
    }
    nextProjectEpoch();
    showOpenedProject(dispatch, opened);
    // The status refresh answers what it has while a git action is busy: the mark goes first.
    dispatch(setGitBusy(false));
    await dispatch(requestGitStatusRefresh()).then(warnOnFailure);
    persistActiveGitBinding(getState(), { projectPath: opened.projectPath, workspaceRootPath: opened.workspaceRootPath, workspaceName: opened.workspaceName });
    void dispatch(startWatcher()).then(warnOnFailure);
    return opened;
  } catch (failure) {
    unbind();
    dispatch(setGitError(failureMessage(failure)));
    return null;
  } finally {
    dispatch(setGitBusy(false));
  }
});
