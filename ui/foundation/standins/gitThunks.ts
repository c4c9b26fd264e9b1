import { createAppAsyncThunk } from "../store";
import { getGitBinding } from "./gitSlice";

// Stand in for the git client's reads until project folders can be kept in
// git: no project is ever bound, so there is nothing to read.

/** Without a bound project there is no status to read. */
export const refreshGitStatus = createAppAsyncThunk("git/refreshStatus", async (_: void, { getState }) => {
  if (!getGitBinding(getState())) return null;
  return getState().git.status;
});

/** Without a bound project there is nothing to read again. */
export const refreshFilesystemCollections = createAppAsyncThunk("git/refreshFilesystemCollections", async (_: void, { getState }) => {
  if (!getGitBinding(getState())) return null;
  return null;
});
