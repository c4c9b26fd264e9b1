import { createAction, createSlice, type PayloadAction } from "@reduxjs/toolkit";
import type { GitBinding } from "../workspaces";

// Stands in for the git client's state until project folders can be kept in
// git: it holds the bound project and the last error, and no status is read.

export interface GitRemote {
  name: string;
  url: string;
}

export interface GitStatus {
  /** False when the folder holds no git repository. */
  enabled: boolean;
  /** The branch name, "HEAD" for a detached head, or null. */
  branch: string | null;
  ahead: number;
  behind: number;
  remotes: GitRemote[];
  changes: unknown[];
}

export interface GitState {
  projectPath: string | null;
  workspaceRootPath: string | null;
  workspaceName: string | null;
  /** Null until first read. */
  status: GitStatus | null;
  branches: string[];
  commits: unknown[];
  remotes: GitRemote[];
  busy: boolean;
  lastError: string | null;
  lastSuccess: string | null;
}

export function initialGitState(): GitState {
  return {
    projectPath: null,
    workspaceRootPath: null,
    workspaceName: null,
    status: null,
    branches: [],
    commits: [],
    remotes: [],
    busy: false,
    lastError: null,
    lastSuccess: null,
  };
}

const gitSlice = createSlice({
  name: "git",
  initialState: initialGitState,
  reducers: {
    setGitProjectBound(state, action: PayloadAction<GitBinding>) {
      state.projectPath = action.payload.projectPath;
      state.workspaceRootPath = action.payload.workspaceRootPath;
      state.workspaceName = action.payload.workspaceName;
    },
    clearGitProject(state) {
      return { ...initialGitState(), lastError: state.lastError };
    },
    setGitBusy(state, action: PayloadAction<boolean>) {
      state.busy = action.payload;
    },
    setGitError(state, action: PayloadAction<string | null>) {
      state.lastError = action.payload;
      if (action.payload) state.lastSuccess = null;
    },
    setGitSuccess(state, action: PayloadAction<string | null>) {
      state.lastSuccess = action.payload;
      if (action.payload) state.lastError = null;
    },
  },
});

export const { setGitProjectBound, clearGitProject, setGitBusy, setGitError, setGitSuccess } = gitSlice.actions;

// Asked for by the collection settings view; nothing handles them until
// project folders can be kept in git.
export const openGitUiTab = createAction("git/openUiTab");
export const initializeCollectionGit = createAction<string | null>("git/initializeCollectionGit");
export const gitReducer = gitSlice.reducer;

/** The bound project of the git slice, or null unless all three members are set. */
export function getGitBinding(state: { git: GitState }): GitBinding | null {
  const { projectPath, workspaceRootPath, workspaceName } = state.git;
  if (!projectPath || !workspaceRootPath || !workspaceName) return null;
  return { projectPath, workspaceRootPath, workspaceName };
}
