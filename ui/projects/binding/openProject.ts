import { setFilesystemCollections } from "../../foundation/collections";
import { createAppAsyncThunk, failureMessage, setGitBusy, setGitError, setGitProjectBound, setGitSuccess, setSidebarView, warnOnFailure, type AppDispatch } from "../../foundation/store";
import { persistActiveGitBinding } from "../../foundation/workspaces";
import { requestGitStatusRefresh, requestGitUiTab } from "../git";
import { leaveProject, nextProjectEpoch, projectLayer, startWatcher, type OpenedProject } from "../sync";

/** What the git panel reports after a project opened. */
export function openedProjectMessage(opened: OpenedProject): string {
  if (opened.createdWorkspace) return `Opened ${opened.workspaceName} \u2014 korvane/ workspace ready`;
  const count = opened.rows.requests.length;
  return `Opened ${opened.workspaceName} (${count} request${count === 1 ? "" : "s"})`;
}

/** Puts an opened project into the git and collections slices. */
export function showOpenedProject(dispatch: AppDispatch, opened: OpenedProject): void {
  const { projectPath, workspaceRootPath, workspaceName, rows } = opened;
  dispatch(setGitProjectBound({ projectPath, workspaceRootPath, workspaceName }));
  dispatch(
    setFilesystemCollections({ folders: rows.folders, requests: rows.requests, rootFolderId: rows.rootFolderId, rootPath: workspaceRootPath, projectName: workspaceName }),
  );
}

/** "Open Git project…": picks a folder, opens (or makes) its workspace and binds the window's workspace to it. */
export const openProject = createAppAsyncThunk("git/openProject", async (_: void, { dispatch, getState }): Promise<OpenedProject | null> => {
  dispatch(setGitBusy(true));
  dispatch(setGitError(null));
  try {
    const opened = await projectLayer().openProject({ createIfMissing: true });
    if (!opened) return null;
    // The saves waiting for the project shown so far belong to its files, not to the new one's.
    if (getState().collections.sourceMode === "filesystem") await leaveProject(dispatch);
    nextProjectEpoch();
    showOpenedProject(dispatch, opened);
    dispatch(setSidebarView("collections"));
    persistActiveGitBinding(getState(), { projectPath: opened.projectPath, workspaceRootPath: opened.workspaceRootPath, workspaceName: opened.workspaceName });
    // The status refresh answers what it has while a git action is busy: the mark goes first.
    dispatch(setGitBusy(false));
    await dispatch(requestGitStatusRefresh()).then(warnOnFailure);
    void dispatch(requestGitUiTab()).then(warnOnFailure);
    void dispatch(startWatcher()).then(warnOnFailure);
    dispatch(setGitSuccess(openedProjectMessage(opened)));
    return opened;
  } catch (failure) {
    dispatch(setGitError(failureMessage(failure)));
    throw failure;
  } finally {
    dispatch(setGitBusy(false));
  }
});
