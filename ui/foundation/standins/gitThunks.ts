import { createAction } from "@reduxjs/toolkit";
import { createAppAsyncThunk, getGitBinding } from "../store";

// Stand in for the project actions that read a collection from its folder
// under git: opening git on a root collection is handled by nobody, and
// without a bound project there is nothing to read again.

/** Asked for by the collection settings view; nothing handles it. */
export const initializeCollectionGit = createAction<string | null>("git/initializeCollectionGit");

/** Without a bound project there is nothing to read again. */
export const refreshFilesystemCollections = createAppAsyncThunk("git/refreshFilesystemCollections", async (_: void, { getState }) => {
  if (!getGitBinding(getState())) return null;
  return null;
});
