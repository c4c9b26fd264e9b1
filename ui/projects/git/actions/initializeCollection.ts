import { setFilesystemCollections } from "../../../foundation/collections";
import { leaveProject, nextProjectEpoch, startWatcher } from "../../sync";
import { createAppAsyncThunk, setGitBusy, setGitError, setGitProjectBound, setSidebarView, warnOnFailure } from "../../../foundation/store";
import { persistActiveGitBinding } from "../../../foundation/workspaces";
import { createHostGitNativeFs } from "../../fs";
import { initializeCollectionGitProject, type InitializedProject } from "../../sync";
import { setGitSuccess, setGitView } from "../gitSlice";
import { getGitOperations } from "../operations";
import { recordGitFailure, refreshGitState } from "./course";
import { openGitUiTab } from "./openUiTab";

/** The sentence after an export. */
export function exportedMessage({ workspaceName, requestCount, initializedGit }: Pick<InitializedProject, "workspaceName" | "requestCount" | "initializedGit">): string {
  return initializedGit
    ? `Exported \u201c${workspaceName}\u201d (${requestCount} requests) and initialized Git`
    : `Exported \u201c${workspaceName}\u201d into existing Git repo (${requestCount} requests)`;
}

export type InitializeCollectionResult = InitializedProject | { alreadyBound: true } | null;

/**
 * "Initialize Git" of a root collection: a collection already read from a
 * project folder gets a repository there; a collection of the database is
 * exported into a chosen folder, which then holds it.
 */
export const initializeCollectionGit = createAppAsyncThunk(
  "git/initializeCollectionGit",
  async (rootCollectionId: string, { dispatch, getState }): Promise<InitializeCollectionResult> => {
    dispatch(setGitBusy(true));
    dispatch(setGitError(null));
    try {
      const state = getState();
      const operations = getGitOperations();
      const bound = state.collections.sourceMode === "filesystem" ? state.git.projectPath : null;
      if (bound) {
        if (state.git.status?.enabled !== true) {
          await operations.init(bound);
          await refreshGitState(dispatch, bound);
          dispatch(setGitSuccess("Git repository initialized"));
        }
        await dispatch(openGitUiTab());
        dispatch(setGitView("changes"));
        return { alreadyBound: true };
      }

      const { folders, requests } = state.collections;
      const exported = await initializeCollectionGitProject(createHostGitNativeFs(), operations, { rootCollectionId, folders, requests });
      if (!exported) return null;
      if (getState().collections.sourceMode === "filesystem") await leaveProject(dispatch);
      nextProjectEpoch();
      const { projectPath, workspaceRootPath, workspaceName } = exported;
      dispatch(setGitProjectBound({ projectPath, workspaceRootPath, workspaceName }));
      dispatch(
        setFilesystemCollections({ folders: exported.folders, requests: exported.requests, rootFolderId: exported.rootFolderId, rootPath: workspaceRootPath, projectName: workspaceName }),
      );
      persistActiveGitBinding(getState(), { projectPath, workspaceRootPath, workspaceName });
      await refreshGitState(dispatch, projectPath);
      dispatch(setSidebarView("collections"));
      await dispatch(openGitUiTab());
      dispatch(setGitView("changes"));
      void dispatch(startWatcher()).then(warnOnFailure);
      dispatch(setGitSuccess(exportedMessage(exported)));
      return exported;
    } catch (failure) {
      recordGitFailure(dispatch, failure);
    } finally {
      dispatch(setGitBusy(false));
    }
  },
);
