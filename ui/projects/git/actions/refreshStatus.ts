import { createAppAsyncThunk } from "../../../foundation/store";
import { recordGitFailure, refreshGitState } from "./course";

/**
 * Reads the repository into the slice again. While a git action is busy it
 * answers the status it has, so timers and autosaves never overlap that action.
 */
export const refreshGitStatus = createAppAsyncThunk("git/refreshStatus", async (_: void, { dispatch, getState }) => {
  const { projectPath, busy, status } = getState().git;
  if (!projectPath) return null;
  if (busy) return status;
  try {
    await refreshGitState(dispatch, projectPath);
  } catch (failure) {
    recordGitFailure(dispatch, failure);
  }
  return getState().git.status;
});
