import { createAppAsyncThunk } from "../../../foundation/store";
import { setGitSuccess } from "../gitSlice";
import { getGitOperations } from "../operations";
import { guarded, refreshGitState } from "./course";

/** The question the panel asks before discarding. */
export const discardQuestion = (count: number) => `Discard local changes in ${count} file(s)? This cannot be undone.`;

/** Restores the committed state of the paths and deletes untracked ones; an empty list does nothing. */
export const discardGitPaths = createAppAsyncThunk("git/discard", async (paths: string[], api) => {
  if (paths.length === 0) return;
  await guarded(api, async (projectPath) => {
    await getGitOperations().discard(projectPath, paths);
    await refreshGitState(api.dispatch, projectPath);
    api.dispatch(setGitSuccess("Discarded local changes"));
  });
});
