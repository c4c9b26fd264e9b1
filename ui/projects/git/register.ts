// Git's part of the store. The shell imports this once, before the store is used.
import { injectSlice } from "../../foundation/appStore";
import { provideGitActions, type GitActionsPort } from "../../foundation/store";
import { gitReducer } from "./gitSlice";

type GitThunk = ReturnType<GitActionsPort["refreshStatus"]>;

// The actions, and the git library behind them, load when one is first used,
// so the boot script does not carry them.
function loadedWhenRun(load: () => Promise<GitThunk>): GitThunk {
  return async (dispatch, getState, extra) => (await load())(dispatch, getState, extra);
}

injectSlice("git", gitReducer);
provideGitActions({
  refreshStatus: () => loadedWhenRun(() => import("./actions/refreshStatus").then((module) => module.refreshGitStatus())),
  openUiTab: () => loadedWhenRun(() => import("./actions/openUiTab").then((module) => module.openGitUiTab())),
  initializeCollection: (rootCollectionId) =>
    loadedWhenRun(() => import("./actions/initializeCollection").then((module) => module.initializeCollectionGit(rootCollectionId))),
});
