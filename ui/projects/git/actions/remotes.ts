import { createAppAsyncThunk } from "../../../foundation/store";
import { setGitSuccess, setGitView } from "../gitSlice";
import { getGitOperations } from "../operations";
import { guarded, refreshGitState } from "./course";

/** The question the remotes view asks before removing one. */
export const removeRemoteQuestion = (name: string) => `Remove remote "${name}"?`;

/** Adds a remote; a user name or password in the address is never stored with it. */
export const addGitRemote = createAppAsyncThunk("git/addRemote", async ({ name, url }: { name: string; url: string }, api) =>
  guarded(api, async (projectPath) => {
    const remote = name.trim() || "origin";
    await getGitOperations().addRemote(projectPath, remote, url.trim());
    await refreshGitState(api.dispatch, projectPath);
    api.dispatch(setGitSuccess(`Remote ${remote} added`));
    api.dispatch(setGitView("changes"));
  }),
);

export const removeGitRemote = createAppAsyncThunk("git/removeRemote", async (name: string, api) =>
  guarded(api, async (projectPath) => {
    await getGitOperations().removeRemote(projectPath, name);
    await refreshGitState(api.dispatch, projectPath);
    api.dispatch(setGitSuccess(`Remote ${name} removed`));
  }),
);
