import { createAppAsyncThunk } from "../../../foundation/store";
import { setGitSuccess } from "../gitSlice";
import { getGitOperations } from "../operations";
import { guarded, refreshGitState } from "./course";

export const fetchGitRemote = createAppAsyncThunk("git/fetch", async (_: void, api) =>
  guarded(api, async (projectPath) => {
    await getGitOperations().fetch(projectPath);
    await refreshGitState(api.dispatch, projectPath);
    api.dispatch(setGitSuccess("Fetched from remote"));
  }),
);

export const pushGitRemote = createAppAsyncThunk("git/push", async (_: void, api) =>
  guarded(api, async (projectPath) => {
    await getGitOperations().push(projectPath);
    await refreshGitState(api.dispatch, projectPath);
    api.dispatch(setGitSuccess("Pushed to remote"));
  }),
);
