import type { ThunkDispatch, UnknownAction } from "@reduxjs/toolkit";
import type { CollectionsState } from "../collections";
import type { AppSettings } from "../model";
import type { FilesystemSyncState } from "../collections";
import type { WorkspacesState } from "../workspaces";
import type { GitBindingState } from "./gitBinding";
import type { HistoryState } from "./historySlice";
import type { RequestState } from "./requestSlice";
import type { ResponseState } from "./responseSlice";
import type { ScriptExecutionState } from "./scriptExecutionSlice";
import type { SettingsState } from "./settingsSlice";
import type { TabsState } from "./tabsSlice";
import type { UiState } from "./uiSlice";

/**
 * The slices that areas inject into the root store (`injectSlice`), by key.
 * Each area adds its member by module augmentation:
 *   declare module "…/foundation/store" { interface LazySlices { cookies: CookiesState } }
 */
export interface LazySlices {}

/** The keys held for injected slices; until an area injects its reducer the key holds `PLACEHOLDER_STATE`. */
export type LazySliceKey =
  | "scanner"
  | "environments"
  | "cookies"
  | "runner"
  | "collectionSettings"
  | "networkLog"
  | "apiTesting"
  | "git";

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
  // Whichever slice is injected here carries the choice the workspace sessions read.
  environments: LazyState<"environments", Partial<EnvironmentChoice>>;
  scriptExecution: ScriptExecutionState;
  cookies: LazyState<"cookies", PlaceholderState>;
  workspaces: WorkspacesState;
  runner: LazyState<"runner", PlaceholderState>;
  collectionSettings: LazyState<"collectionSettings", PlaceholderState>;
  networkLog: LazyState<"networkLog", PlaceholderState>;
  // The project area injects the whole slice; the foundation reads only the binding.
  git: LazyState<"git", GitBindingState>;
  apiTesting: LazyState<"apiTesting", PlaceholderState>;
  filesystemSync: FilesystemSyncState;
}

export type AppDispatch = ThunkDispatch<RootState, undefined, UnknownAction>;
