import { createSlice, type PayloadAction, type UnknownAction } from "@reduxjs/toolkit";
import { clearGitProject, gitBindingReducer, isGitBindingAction, setGitBusy, setGitError, setGitProjectBound, setGitSuccess, type GitBindingState } from "../../foundation/store";
import type { FileDiff } from "../diff";
import type { GitCommitEntry, GitRemoteEntry, GitStatus } from "./operations";

// The store side of git: the bound project, what was last read from its
// repository, the diff asked for, the commit box and the panel's lines.

export type GitView = "changes" | "commits" | "remotes" | "sync";

export interface GitDiffSelection {
  /** Relative to the project folder. */
  path: string;
  staged: boolean;
}

export interface GitState {
  projectPath: string | null;
  workspaceRootPath: string | null;
  workspaceName: string | null;
  status: GitStatus | null;
  view: GitView;
  selectedDiff: GitDiffSelection | null;
  activeDiff: FileDiff | null;
  diffLoading: boolean;
  commitMessage: string;
  busy: boolean;
  lastError: string | null;
  lastSuccess: string | null;
  commits: GitCommitEntry[];
  remotes: GitRemoteEntry[];
  branches: string[];
}

declare module "../../foundation/store" {
  interface LazySlices {
    git: GitState;
  }
}

export function initialGitState(): GitState {
  return {
    projectPath: null,
    workspaceRootPath: null,
    workspaceName: null,
    status: null,
    view: "changes",
    selectedDiff: null,
    activeDiff: null,
    diffLoading: false,
    commitMessage: "",
    busy: false,
    lastError: null,
    lastSuccess: null,
    commits: [],
    remotes: [],
    branches: [],
  };
}

const gitSlice = createSlice({
  name: "git",
  initialState: initialGitState,
  reducers: {
    setGitStatus(state, action: PayloadAction<GitStatus | null>) {
      state.status = action.payload;
      if (action.payload) state.remotes = action.payload.remotes;
    },
    setGitView(state, action: PayloadAction<GitView>) {
      state.view = action.payload;
      if (action.payload !== "changes") {
        state.selectedDiff = null;
        state.activeDiff = null;
      }
    },
    setGitSelectedDiff(state, action: PayloadAction<GitDiffSelection | null>) {
      state.selectedDiff = action.payload;
      if (!action.payload) {
        state.activeDiff = null;
        state.diffLoading = false;
      }
    },
    setGitActiveDiff(state, action: PayloadAction<FileDiff | null>) {
      state.activeDiff = action.payload;
    },
    setGitDiffLoading(state, action: PayloadAction<boolean>) {
      state.diffLoading = action.payload;
    },
    setGitCommitMessage(state, action: PayloadAction<string>) {
      state.commitMessage = action.payload;
    },
    setGitCommits(state, action: PayloadAction<GitCommitEntry[]>) {
      state.commits = action.payload;
    },
    setGitRemotes(state, action: PayloadAction<GitRemoteEntry[]>) {
      state.remotes = action.payload;
    },
    setGitBranches(state, action: PayloadAction<string[]>) {
      state.branches = action.payload;
    },
  },
  // The binding's actions are the foundation's, which sets them while it rebinds a workspace.
  extraReducers: (builder) => {
    builder
      .addCase(clearGitProject, () => initialGitState())
      .addMatcher(isGitBindingAction, (state, action) => {
        if (clearGitProject.match(action)) return;
        const { projectPath, workspaceRootPath, workspaceName, busy, lastError, lastSuccess } = state;
        Object.assign(state, gitBindingReducer({ projectPath, workspaceRootPath, workspaceName, busy, lastError, lastSuccess }, action));
      });
  },
});

export const {
  setGitStatus,
  setGitView,
  setGitSelectedDiff,
  setGitActiveDiff,
  setGitDiffLoading,
  setGitCommitMessage,
  setGitCommits,
  setGitRemotes,
  setGitBranches,
} = gitSlice.actions;
export { clearGitProject, setGitBusy, setGitError, setGitProjectBound, setGitSuccess };
/**
 * The slice's reducer as the store holds it: a state that has only the
 * binding (the foundation's, before git registered) gains the other members.
 */
export function gitReducer(state: GitState | GitBindingState | undefined, action: UnknownAction): GitState {
  const whole = state && !("view" in state) ? { ...initialGitState(), ...state } : state;
  return gitSlice.reducer(whole as GitState | undefined, action);
}
