import { createAppAsyncThunk, setGitError } from "../../../foundation/store";
import { setGitSuccess, setGitView } from "../gitSlice";
import { getGitOperations } from "../operations";
import { guarded, refreshGitState } from "./course";

export const initGitRepo = createAppAsyncThunk("git/init", async (_: void, api) =>
  guarded(api, async (projectPath) => {
    api.dispatch(setGitError(null));
    await getGitOperations().init(projectPath);
    await refreshGitState(api.dispatch, projectPath);
    api.dispatch(setGitSuccess("Git repository initialized"));
    api.dispatch(setGitView("changes"));
  }),
);
