import { clearFilesystemCollections } from "../collections";
import { openProjectFolder } from "../standins";
import { clearGitProject, createAppAsyncThunk, failureMessage, setGitBusy, setGitError } from "../store";
import type { GitBinding } from "./gitProjectBindings";

/**
 * Binds the window to a workspace's project folder, or with null leaves
 * project mode. Never fails: a project that cannot be opened leaves project
 * mode, and its message is kept as the git error.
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
    await openProjectFolder(binding).catch((reason: unknown) => dispatch(setGitError(failureMessage(reason))));
    return null;
  } finally {
    dispatch(setGitBusy(false));
  }
});
