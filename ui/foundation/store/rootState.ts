import type { ThunkDispatch, UnknownAction } from "@reduxjs/toolkit";
import type { CollectionsState } from "../collections/collectionsSlice";
import type { AppSettings } from "../model";
import type { ApiTestingState } from "../neighbours/apiTestingSlice";
import type { FilesystemSyncState } from "../neighbours/filesystemSyncSlice";
import type { GitState } from "../neighbours/gitSlice";
import type { RunnerState } from "../neighbours/runnerSlice";
import type { ScriptExecutionState } from "../neighbours/scriptExecutionSlice";
import type { WorkspacesState } from "../workspaces/workspacesSlice";
import type { HistoryState } from "./historySlice";
import type { RequestState } from "./requestSlice";
import type { ResponseState } from "./responseSlice";
import type { SettingsState } from "./settingsSlice";
import type { TabsState } from "./tabsSlice";
import type { UiState } from "./uiSlice";

/**
 * The slices that subsystems inject into the root store (`injectSlice`), by key.
 * Each subsystem adds its member by module augmentation:
 *   declare module "…/foundation/store/rootState" { interface LazySlices { cookies: CookiesState } }
 */
export interface LazySlices {}

/** The keys held for subsystems; until one injects its reducer the key holds `PLACEHOLDER_STATE`. */
export type LazySliceKey = "scanner" | "environments" | "cookies" | "collectionSettings" | "networkLog";

/** The state of a key nobody has injected yet. */
export type PlaceholderState = Readonly<Record<string, never>>;

/** The environment choice a workspace session saves and restores; the `environments` slice must hold it. */
export type EnvironmentChoice = Pick<AppSettings, "activeGlobalEnvironmentId" | "activeCollectionEnvironmentIds">;

type LazyState<K extends LazySliceKey, Fallback> = K extends keyof LazySlices ? LazySlices[K] : Fallback;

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
  scanner: LazyState<"scanner", PlaceholderState>;
  // Whatever slice lands here carries the choice the workspace sessions read.
  environments: LazyState<"environments", Partial<EnvironmentChoice>>;
  scriptExecution: ScriptExecutionState;
  cookies: LazyState<"cookies", PlaceholderState>;
  workspaces: WorkspacesState;
  runner: RunnerState;
  collectionSettings: LazyState<"collectionSettings", PlaceholderState>;
  networkLog: LazyState<"networkLog", PlaceholderState>;
  git: GitState;
  apiTesting: ApiTestingState;
  filesystemSync: FilesystemSyncState;
}

export type AppDispatch = ThunkDispatch<RootState, undefined, UnknownAction>;
