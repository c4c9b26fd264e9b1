import { createAppAsyncThunk } from "../../../foundation/store";
import { getGitOperations } from "../operations";
import { guarded, refreshGitState } from "./course";

/** Stages exactly the given paths; an empty list does nothing at all. */
export const stageGitPaths = createAppAsyncThunk("git/stage", async (paths: string[], api) => {
  if (paths.length === 0) return;
  await guarded(api, async (projectPath) => {
    await getGitOperations().stage(projectPath, paths);
    await refreshGitState(api.dispatch, projectPath);
  });
});
