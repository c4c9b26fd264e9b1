import { addTab, createAppAsyncThunk, setActiveTab, setGitError } from "../../../foundation/store";

export const GIT_TAB_TITLE = "Git UI";

/** Shows the one git tab, opening it when none is open; answers its id. */
export const openGitUiTab = createAppAsyncThunk("git/openUiTab", async (_: void, { dispatch, getState }) => {
  if (!getState().git.projectPath) dispatch(setGitError(null));
  const open = getState().tabs.tabs.find((tab) => tab.kind === "git");
  if (open) {
    dispatch(setActiveTab(open.id));
    return open.id;
  }
  dispatch(addTab({ title: GIT_TAB_TITLE, kind: "git" }));
  return getState().tabs.activeTabId;
});
