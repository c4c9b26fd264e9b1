import { createAppAsyncThunk } from "../../../foundation/store";
import { setGitActiveDiff, setGitDiffLoading, setGitSelectedDiff, setGitView, type GitDiffSelection } from "../gitSlice";
import { getGitOperations } from "../operations";
import { recordGitFailure } from "./course";

/** Computes the diff of one change; an answer that arrives after another file was picked is not shown. */
export const selectGitFileDiff = createAppAsyncThunk("git/selectFileDiff", async (selection: GitDiffSelection, { dispatch, getState }) => {
  const { projectPath, status } = getState().git;
  if (!projectPath) return null;
  dispatch(setGitView("changes"));
  dispatch(setGitSelectedDiff(selection));
  dispatch(setGitDiffLoading(true));
  dispatch(setGitActiveDiff(null));
  try {
    const change = status?.changes.find((entry) => entry.path === selection.path && entry.staged === selection.staged);
    const diff = await getGitOperations().getFileDiff(projectPath, selection.path, {
      staged: selection.staged,
      ...(change ? { status: change.status } : {}),
    });
    const current = getState().git.selectedDiff;
    if (current?.path === selection.path && current.staged === selection.staged) dispatch(setGitActiveDiff(diff));
    return diff;
  } catch (failure) {
    recordGitFailure(dispatch, failure);
  } finally {
    dispatch(setGitDiffLoading(false));
  }
});

export const clearGitFileDiff = createAppAsyncThunk("git/clearFileDiff", async (_: void, { dispatch }) => {
  dispatch(setGitSelectedDiff(null));
  dispatch(setGitActiveDiff(null));
});
