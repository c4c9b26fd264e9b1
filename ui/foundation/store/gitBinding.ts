import { createAction, createReducer, isAnyOf } from "@reduxjs/toolkit";
import type { GitBinding } from "../workspaces";
import type { RootState } from "./rootState";

// What the foundation knows of the git slice: the bound project and the busy,
// error and success lines it sets while opening or rebinding a project. The slice itself and
// its repository actions belong to the project area, which injects the slice.

/** The part of the git slice the foundation reads; the project area's slice holds more. */
export interface GitBindingState {
  projectPath: string | null;
  workspaceRootPath: string | null;
  workspaceName: string | null;
  busy: boolean;
  lastError: string | null;
  lastSuccess: string | null;
}

export const setGitProjectBound = createAction<GitBinding>("git/setGitProjectBound");
/** The whole git slice back to its initial state. */
export const clearGitProject = createAction("git/clearGitProject");
export const setGitBusy = createAction<boolean>("git/setGitBusy");
export const setGitError = createAction<string | null>("git/setGitError");
export const setGitSuccess = createAction<string | null>("git/setGitSuccess");

export function initialGitBindingState(): GitBindingState {
  return { projectPath: null, workspaceRootPath: null, workspaceName: null, busy: false, lastError: null, lastSuccess: null };
}

/** The actions the binding reducer answers. */
export const isGitBindingAction = isAnyOf(setGitProjectBound, clearGitProject, setGitBusy, setGitError, setGitSuccess);

/** The binding part of the git slice; the project area's slice builds on it. */
export const gitBindingReducer = createReducer(initialGitBindingState, (builder) => {
  builder
    .addCase(setGitProjectBound, (state, action) => {
      state.projectPath = action.payload.projectPath;
      state.workspaceRootPath = action.payload.workspaceRootPath;
      state.workspaceName = action.payload.workspaceName;
      state.lastError = null;
    })
    .addCase(clearGitProject, () => initialGitBindingState())
    .addCase(setGitBusy, (state, action) => {
      state.busy = action.payload;
    })
    .addCase(setGitError, (state, action) => {
      state.lastError = action.payload;
      if (action.payload) state.lastSuccess = null;
    })
    .addCase(setGitSuccess, (state, action) => {
      state.lastSuccess = action.payload;
      if (action.payload) state.lastError = null;
    });
});

/** The bound project of the git slice, or null unless all three members are set. */
export function getGitBinding(state: Pick<RootState, "git">): GitBinding | null {
  const { projectPath, workspaceRootPath, workspaceName } = state.git as Partial<GitBindingState>;
  if (!projectPath || !workspaceRootPath || !workspaceName) return null;
  return { projectPath, workspaceRootPath, workspaceName };
}
