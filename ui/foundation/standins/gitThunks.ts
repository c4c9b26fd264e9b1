import { createAppAsyncThunk } from "../store";
import { getGitBinding } from "./gitSlice";

// Stand in for the git client's reads until project folders can be kept in
// git: a bound project's repository is never read, so its status stays none.

/** The status in the slice; without a bound project there is none. */
export const refreshGitStatus = createAppAsyncThunk("git/refreshStatus", async (_: void, { getState }) => {
  if (!getGitBinding(getState())) return null;
  return getState().git.status;
});
