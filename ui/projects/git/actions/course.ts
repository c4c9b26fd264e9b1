import { setGitBusy, setGitError, type AppDispatch, type RootState } from "../../../foundation/store";
import { formatGitError, GitOperationError } from "../formatGitError";
import { setGitBranches, setGitCommits, setGitRemotes, setGitStatus } from "../gitSlice";
import { getGitOperations, type GitStatus } from "../operations";

// The course every user-started git action follows: a bound project, the
// busy mark, the work, the status read again, one sentence, the mark cleared.

export const OPEN_A_PROJECT_FIRST = "Open a project folder first.";

export const COMMIT_HISTORY_LIMIT = 50;

/** The bound project folder, or the failure every guarded action starts with. */
export function requireProjectPath(state: RootState): string {
  const path = state.git.projectPath;
  if (!path) throw new Error(OPEN_A_PROJECT_FIRST);
  return path;
}

/** Reads status, history and branches into the slice; only a failed status read fails it. */
export async function refreshGitState(dispatch: AppDispatch, projectPath: string): Promise<GitStatus> {
  const operations = getGitOperations();
  const status = await operations.status(projectPath);
  dispatch(setGitStatus(status));
  dispatch(setGitRemotes(status.remotes));
  dispatch(setGitCommits(await operations.log(projectPath, COMMIT_HISTORY_LIMIT).catch(() => [])));
  dispatch(setGitBranches(await operations.listBranches(projectPath).catch(() => [])));
  return status;
}

/** Whether the slice's status lists at least one change. */
export function hasGitWorkingChanges(state: RootState): boolean {
  return (state.git.status?.changes.length ?? 0) > 0;
}

/** The user text of a failure: a git operation's as it came, anything else worded once. */
export function userText(failure: unknown): string {
  return failure instanceof GitOperationError ? failure.message : formatGitError(failure);
}

/** Shows a failure as the error line and fails the action with the same text. */
export function recordGitFailure(dispatch: AppDispatch, failure: unknown): never {
  const text = userText(failure);
  dispatch(setGitError(text));
  throw new Error(text);
}

interface CourseApi {
  dispatch: AppDispatch;
  getState: () => RootState;
}

/** Runs the action's steps under the busy mark; a failure becomes the error line and the action's rejection. */
export async function guarded<T>({ dispatch, getState }: CourseApi, steps: (projectPath: string) => Promise<T>): Promise<T> {
  const projectPath = requireProjectPath(getState());
  dispatch(setGitBusy(true));
  try {
    return await steps(projectPath);
  } catch (failure) {
    recordGitFailure(dispatch, failure);
  } finally {
    dispatch(setGitBusy(false));
  }
}
