import { createAppAsyncThunk, setGitError } from "../../../foundation/store";
import { refreshGitState, userText } from "./course";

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
    const text = userText(failure);
    dispatch(setGitError(text));
    throw new Error(text);
  }
  return getState().git.status;
});
