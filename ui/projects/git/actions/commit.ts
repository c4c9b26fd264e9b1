import { createAppAsyncThunk, setGitError } from "../../../foundation/store";
import { setGitCommitMessage, setGitSuccess } from "../gitSlice";
import { getGitOperations } from "../operations";
import { guarded, refreshGitState, requireProjectPath } from "./course";

export const ENTER_A_COMMIT_MESSAGE = "Enter a commit message.";
export const STAGE_BEFORE_COMMITTING = "Stage at least one file before committing.";

/** Commits the index with the commit box's message. */
export const commitGitChanges = createAppAsyncThunk("git/commit", async (_: void, api) => {
  requireProjectPath(api.getState());
  const { commitMessage, status } = api.getState().git;
  const message = commitMessage.trim();
  if (message === "") {
    api.dispatch(setGitError(ENTER_A_COMMIT_MESSAGE));
    throw new Error(ENTER_A_COMMIT_MESSAGE);
  }
  if (!status?.changes.some((change) => change.staged)) {
    api.dispatch(setGitError(STAGE_BEFORE_COMMITTING));
    throw new Error("Nothing staged");
  }
  await guarded(api, async (projectPath) => {
    await getGitOperations().commit(projectPath, message);
    api.dispatch(setGitCommitMessage(""));
    await refreshGitState(api.dispatch, projectPath);
    api.dispatch(setGitSuccess("Committed changes"));
  });
});
