import { createAppAsyncThunk } from "../../../foundation/store";
import { getGitOperations } from "../operations";
import { guarded, refreshGitState } from "./course";

/** Puts HEAD's version of each path back in the index; an empty list does nothing at all. */
export const unstageGitPaths = createAppAsyncThunk("git/unstage", async (paths: string[], api) => {
  if (paths.length === 0) return;
  await guarded(api, async (projectPath) => {
    await getGitOperations().unstage(projectPath, paths);
    await refreshGitState(api.dispatch, projectPath);
  });
});
