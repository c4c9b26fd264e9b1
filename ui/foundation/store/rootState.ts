import type { ThunkDispatch, UnknownAction } from "@reduxjs/toolkit";
import type { CollectionsState } from "../collections/collectionsSlice";
import type { ApiTestingState } from "../neighbours/apiTestingSlice";
import type { EnvironmentsState } from "../neighbours/environmentsSlice";
import type { FilesystemSyncState } from "../neighbours/filesystemSyncSlice";
import type { GitState } from "../neighbours/gitSlice";
import type { PlaceholderState } from "../neighbours/placeholderSlices";
import type { RunnerState } from "../neighbours/runnerSlice";
import type { ScriptExecutionState } from "../neighbours/scriptExecutionSlice";
import type { WorkspacesState } from "../workspaces/workspacesSlice";
import type { HistoryState } from "./historySlice";
import type { RequestState } from "./requestSlice";
import type { ResponseState } from "./responseSlice";
import type { SettingsState } from "./settingsSlice";
import type { TabsState } from "./tabsSlice";
import type { UiState } from "./uiSlice";

// Written out rather than inferred from the reducers: thunks are typed against
// it, and the slices that react to those thunks are part of the reducers.
export interface RootState {
  tabs: TabsState;
  request: RequestState;
  response: ResponseState;
  collections: CollectionsState;
  history: HistoryState;
  settings: SettingsState;
  ui: UiState;
  scanner: PlaceholderState;
  environments: EnvironmentsState;
  scriptExecution: ScriptExecutionState;
  cookies: PlaceholderState;
  workspaces: WorkspacesState;
  runner: RunnerState;
  collectionSettings: PlaceholderState;
  networkLog: PlaceholderState;
  git: GitState;
  apiTesting: ApiTestingState;
  filesystemSync: FilesystemSyncState;
}

export type AppDispatch = ThunkDispatch<RootState, undefined, UnknownAction>;
