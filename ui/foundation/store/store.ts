import { combineReducers, configureStore, type Reducer } from "@reduxjs/toolkit";
import { collectionsReducer } from "../collections/collectionsSlice";
import { apiTestingReducer } from "../neighbours/apiTestingSlice";
import { environmentsReducer } from "../neighbours/environmentsSlice";
import { filesystemSyncReducer } from "../neighbours/filesystemSyncSlice";
import { gitReducer } from "../neighbours/gitSlice";
import { collectionSettingsReducer, cookiesReducer, networkLogReducer, scannerReducer } from "../neighbours/placeholderSlices";
import { runnerReducer } from "../neighbours/runnerSlice";
import { scriptExecutionReducer } from "../neighbours/scriptExecutionSlice";
import { workspacesReducer } from "../workspaces/workspacesSlice";
import { historyReducer } from "./historySlice";
import { requestReducer } from "./requestSlice";
import { responseReducer } from "./responseSlice";
import type { RootState } from "./rootState";
import { settingsReducer } from "./settingsSlice";
import { tabsReducer } from "./tabsSlice";
import { uiReducer } from "./uiSlice";

// One member per area, in this order.
const rootReducer: Reducer<RootState> = combineReducers({
  tabs: tabsReducer,
  request: requestReducer,
  response: responseReducer,
  collections: collectionsReducer,
  history: historyReducer,
  settings: settingsReducer,
  ui: uiReducer,
  scanner: scannerReducer,
  environments: environmentsReducer,
  scriptExecution: scriptExecutionReducer,
  cookies: cookiesReducer,
  workspaces: workspacesReducer,
  runner: runnerReducer,
  collectionSettings: collectionSettingsReducer,
  networkLog: networkLogReducer,
  git: gitReducer,
  apiTesting: apiTestingReducer,
  filesystemSync: filesystemSyncReducer,
});

/** A store with every slice in its initial state; the page makes one, each test its own. */
export function createAppStore(preloadedState?: Partial<RootState>) {
  return configureStore({ reducer: rootReducer, preloadedState: preloadedState as RootState | undefined });
}

export type AppStore = ReturnType<typeof createAppStore>;

/** The page's one store. */
export const appStore: AppStore = createAppStore();
