import { dropWaitingAutoSaves } from "../../sync";
import { createAppAsyncThunk } from "../../../foundation/store";
import { setGitSuccess } from "../gitSlice";
import { getGitOperations } from "../operations";
import { guarded, hasGitWorkingChanges, refreshGitState, requireProjectPath } from "./course";
import { hasUnsavedRequestTabs, reloadAfterBranchSwitch } from "./reloadAfterChange";

export const UNCOMMITTED_CHANGES_LINE = "You have uncommitted file changes.";
export const UNSAVED_TABS_LINE = "Open request tabs have unsaved edits \u2014 they will be reloaded from disk for this branch.";
export const SWITCH_MAY_FAIL_LINE = "If Git cannot switch safely, the operation will fail \u2014 commit or discard first.";

/** What a switch asks before it runs, or null when there is nothing to lose. */
export function checkoutQuestion(branch: string, { dirty, unsaved }: { dirty: boolean; unsaved: boolean }): string | null {
  if (!dirty && !unsaved) return null;
  const lines = [dirty && UNCOMMITTED_CHANGES_LINE, unsaved && UNSAVED_TABS_LINE].filter(Boolean).join("\n");
  return `Switch to "${branch}"?\n\n${lines}\n\n${dirty ? SWITCH_MAY_FAIL_LINE : ""}`;
}

/** Switches to a local branch and reloads the project and every request tab from its files. */
export const checkoutGitBranch = createAppAsyncThunk("git/checkout", async (branch: string, api) => {
  const state = api.getState();
  requireProjectPath(state);
  // Before the first commit a switch only renames HEAD, so there is nothing to lose.
  const dirty = state.git.commits.length > 0 && hasGitWorkingChanges(state);
  const question = checkoutQuestion(branch, { dirty, unsaved: hasUnsavedRequestTabs(state) });
  if (question !== null && !globalThis.confirm(question)) return;
  await guarded(api, async (projectPath) => {
    // A draft saved after the switch would land in the other branch's file.
    await api.dispatch(dropWaitingAutoSaves());
    await getGitOperations().checkout(projectPath, branch);
    await refreshGitState(api.dispatch, projectPath);
    await reloadAfterBranchSwitch(api.dispatch, api.getState);
    api.dispatch(setGitSuccess(`Switched to ${branch}`));
  });
});
