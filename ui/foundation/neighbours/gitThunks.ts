import { clearFilesystemCollections } from "../collections/collectionsSlice";
import { createAppAsyncThunk } from "../store/appThunk";
import { getGitBinding, clearGitProject, setGitBusy, setGitError } from "./gitSlice";
import type { GitBinding } from "./gitProjectBindings";
import { PROJECT_FOLDERS_UNAVAILABLE } from "./projectLayer";

/**
 * Binds the window to a workspace's project folder, or with null leaves
 * project mode. Never fails. Opening projects lands with the project layer;
 * until then a binding cannot be opened, which ends as any failure to open
 * does: project mode left, the message kept as the git error.
 */
export const rebindProject = createAppAsyncThunk("git/rebindProject", async (binding: GitBinding | null, { dispatch }) => {
  if (!binding) {
    dispatch(clearGitProject());
    dispatch(clearFilesystemCollections());
    return null;
  }
  dispatch(setGitBusy(true));
  dispatch(setGitError(null));
  try {
    dispatch(clearGitProject());
    dispatch(clearFilesystemCollections());
    dispatch(setGitError(`${PROJECT_FOLDERS_UNAVAILABLE}: ${binding.projectPath}`));
    return null;
  } finally {
    dispatch(setGitBusy(false));
  }
});

/** Without a bound project there is no status to read. */
export const refreshGitStatus = createAppAsyncThunk("git/refreshStatus", async (_: void, { getState }) => {
  if (!getGitBinding(getState())) return null;
  return getState().git.status;
});

/** Without a bound project there is nothing to read again. */
export const refreshFilesystemCollections = createAppAsyncThunk("git/refreshFilesystemCollections", async (_: void, { getState }) => {
  if (!getGitBinding(getState())) return null;
  return null;
});
