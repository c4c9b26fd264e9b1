import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import { DEFAULT_WORKSPACE_ID } from "../db";
import type { WorkspaceRecord } from "../model";

export type { WorkspaceRecord };

export interface WorkspacesState {
  /** Oldest first; new ones appended. */
  workspaces: WorkspaceRecord[];
  activeWorkspaceId: string;
  /** True while a switch runs. */
  switching: boolean;
}

const workspacesSlice = createSlice({
  name: "workspaces",
  initialState: (): WorkspacesState => ({ workspaces: [], activeWorkspaceId: DEFAULT_WORKSPACE_ID, switching: false }),
  reducers: {
    setWorkspaces(state, action: PayloadAction<WorkspaceRecord[]>) {
      state.workspaces = action.payload;
    },
    setActiveWorkspaceId(state, action: PayloadAction<string>) {
      state.activeWorkspaceId = action.payload;
    },
    setWorkspaceSwitching(state, action: PayloadAction<boolean>) {
      state.switching = action.payload;
    },
    upsertWorkspace(state, action: PayloadAction<WorkspaceRecord>) {
      const index = state.workspaces.findIndex((workspace) => workspace.id === action.payload.id);
      if (index >= 0) state.workspaces[index] = action.payload;
      else state.workspaces.push(action.payload);
    },
    removeWorkspace(state, action: PayloadAction<string>) {
      state.workspaces = state.workspaces.filter((workspace) => workspace.id !== action.payload);
    },
  },
});

export const { setWorkspaces, setActiveWorkspaceId, setWorkspaceSwitching, upsertWorkspace, removeWorkspace } = workspacesSlice.actions;
export const workspacesReducer = workspacesSlice.reducer;

export function selectActiveWorkspace(state: { workspaces: WorkspacesState }): WorkspaceRecord | undefined {
  return state.workspaces.workspaces.find((workspace) => workspace.id === state.workspaces.activeWorkspaceId);
}
