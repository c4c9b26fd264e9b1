import { createAppAsyncThunk } from "../../../foundation/store";
import { setGitSuccess } from "../gitSlice";
import { getGitOperations } from "../operations";
import { guarded, refreshGitState } from "./course";

export const pullGitRemote = createAppAsyncThunk("git/pull", async (_: void, api) =>
  guarded(api, async (projectPath) => {
    await getGitOperations().pull(projectPath);
    await refreshGitState(api.dispatch, projectPath);
    api.dispatch(setGitSuccess("Pulled from remote"));
  }),
);
