import { createAppAsyncThunk, setGitError } from "../../../foundation/store";
import { setGitSuccess } from "../gitSlice";
import { getGitOperations } from "../operations";
import { guarded, hasGitWorkingChanges, refreshGitState, requireProjectPath } from "./course";

export const ENTER_A_BRANCH_NAME = "Enter a branch name.";

/** Creates a branch at HEAD and switches to it; before the first commit, renames the branch instead. */
export const createGitBranch = createAppAsyncThunk("git/createBranch", async (input: string, api) => {
  requireProjectPath(api.getState());
  const name = input.trim();
  if (name === "") {
    api.dispatch(setGitError(ENTER_A_BRANCH_NAME));
    throw new Error(ENTER_A_BRANCH_NAME);
  }
  const before = api.getState().git;
  const hadHistory = before.commits.length > 0;
  if (hadHistory && hasGitWorkingChanges(api.getState())) {
    const go = globalThis.confirm(`You have uncommitted changes. Create and switch to "${name}" anyway?`);
    if (!go) return;
  }
  const branchesBefore = before.branches;
  const previous = before.status?.branch ?? null;
  await guarded(api, async (projectPath) => {
    await getGitOperations().createBranch(projectPath, name);
    await refreshGitState(api.dispatch, projectPath);
    const branchesAfter = api.getState().git.branches;
    let sentence: string;
    if (!hadHistory) {
      sentence = `Branch renamed to ${name}. Commit once so new branches are kept separately.`;
    } else if ((previous !== null && previous !== name && branchesAfter.includes(previous)) || branchesAfter.length > branchesBefore.length) {
      sentence = `Created branch ${name} (kept ${previous ?? "previous"}).`;
    } else {
      sentence = `Created branch ${name}`;
    }
    api.dispatch(setGitSuccess(sentence));
  });
});
