import { failureMessage, type AppDispatch, type RootState, type SettledThunkAction } from "../../foundation/store";

type GitThunk = (dispatch: AppDispatch, getState: () => RootState, extra: undefined) => Promise<SettledThunkAction>;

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

/** Reads the git status again ("git/refreshStatus"). */
export const requestGitStatusRefresh = () =>
  loadedWhenRun("git/refreshStatus", () => import("./actions/refreshStatus").then((module) => module.refreshGitStatus()));

/** Opens or shows the git tab ("git/openUiTab"). */
export const requestGitUiTab = () => loadedWhenRun("git/openUiTab", () => import("./actions/openUiTab").then((module) => module.openGitUiTab()));

/** Exports a root collection into a new git project ("git/initializeCollectionGit"). */
export const requestCollectionGitInit = (rootCollectionId: string) =>
  loadedWhenRun("git/initializeCollectionGit", () =>
    import("./actions/initializeCollection").then((module) => module.initializeCollectionGit(rootCollectionId)),
  );
