// Git's part of the store. The shell imports this once, before the store is used.
import { injectSlice } from "../../foundation/appStore";
import { failureMessage, provideGitActions, type GitActionsPort } from "../../foundation/store";
import { gitReducer } from "./gitSlice";

type GitThunk = ReturnType<GitActionsPort["refreshStatus"]>;

// The actions, and the git library behind them, load when one is first used,
// so the boot script does not carry them. Like the thunks themselves, a run
// settles and never throws: a failed load settles rejected.
function loadedWhenRun(type: string, load: () => Promise<GitThunk>): GitThunk {
  return async (dispatch, getState, extra) => {
    let thunk: GitThunk;
    try {
      thunk = await load();
    } catch (reason) {
      return { type: `${type}/rejected`, payload: failureMessage(reason), meta: { requestStatus: "rejected" } };
    }
    return thunk(dispatch, getState, extra);
  };
}

injectSlice("git", gitReducer);
provideGitActions({
  refreshStatus: () => loadedWhenRun("git/refreshStatus", () => import("./actions/refreshStatus").then((module) => module.refreshGitStatus())),
  openUiTab: () => loadedWhenRun("git/openUiTab", () => import("./actions/openUiTab").then((module) => module.openGitUiTab())),
  initializeCollection: (rootCollectionId) =>
    loadedWhenRun("git/initializeCollectionGit", () =>
      import("./actions/initializeCollection").then((module) => module.initializeCollectionGit(rootCollectionId)),
    ),
});
