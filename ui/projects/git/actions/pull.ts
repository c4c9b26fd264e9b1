import { createAppAsyncThunk } from "../../../foundation/store";
import { setGitSuccess } from "../gitSlice";
import { getGitOperations } from "../operations";
import { guarded, refreshGitState } from "./course";
import { reloadAfterPull } from "./reloadAfterChange";

/** Pulls the current branch from the first remote, then reloads the project from disk. */
export const pullGitRemote = createAppAsyncThunk("git/pull", async (_: void, api) =>
  guarded(api, async (projectPath) => {
    await getGitOperations().pull(projectPath);
    await refreshGitState(api.dispatch, projectPath);
    await reloadAfterPull(api.dispatch, api.getState);
    api.dispatch(setGitSuccess("Pulled from remote"));
  }),
);
