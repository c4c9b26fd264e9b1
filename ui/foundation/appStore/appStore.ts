import { combineSlices, configureStore, createListenerMiddleware, type Reducer } from "@reduxjs/toolkit";
import { collectionsReducer, filesystemSyncReducer } from "../collections";
import {
  gitBindingReducer,
  historyReducer,
  requestReducer,
  responseReducer,
  scriptExecutionReducer,
  settingsReducer,
  tabsReducer,
  uiReducer,
  type AppDispatch,
  type LazySliceKey,
  type RootState,
} from "../store";
import { workspacesReducer } from "../workspaces";
import { placeholderReducer, replacingPlaceholder } from "./injectedSlices";

// One member per area, in this order; an injected slice keeps its key's place.
const rootReducer = combineSlices({
  tabs: tabsReducer,
  request: requestReducer,
  response: responseReducer,
  collections: collectionsReducer,
  history: historyReducer,
  settings: settingsReducer,
  ui: uiReducer,
  scanner: placeholderReducer<"scanner">(),
  environments: placeholderReducer<"environments">(),
  scriptExecution: scriptExecutionReducer,
  cookies: placeholderReducer<"cookies">(),
  workspaces: workspacesReducer,
  runner: placeholderReducer<"runner">(),
  collectionSettings: placeholderReducer<"collectionSettings">(),
  networkLog: placeholderReducer<"networkLog">(),
  // Holds the binding until the project area injects the whole git slice, which takes this state over.
  git: gitBindingReducer as unknown as Reducer<RootState["git"]>,
  apiTesting: placeholderReducer<"apiTesting">(),
  filesystemSync: filesystemSyncReducer,
} satisfies { [K in keyof RootState]: Reducer<RootState[K]> });

// Higher areas answer what the lower ones ask for (a save, a reload from disk, the git tab) by
// listening to the store's actions; each store made here carries the same listeners.
const listeners = createListenerMiddleware();

/** Adds a listener to every store made from the root reducer; an area adds its own when it registers. */
export const startAppListening = listeners.startListening.withTypes<RootState, AppDispatch>();

/** A store with every slice in its initial state; the page makes one, each test its own. */
export function createAppStore(preloadedState?: Partial<RootState>) {
  return configureStore({
    reducer: rootReducer as Reducer<RootState>,
    preloadedState: preloadedState as RootState | undefined,
    middleware: (getDefaultMiddleware) => getDefaultMiddleware().concat(listeners.middleware),
  });
}

export type AppStore = ReturnType<typeof createAppStore>;

/** The page's one store. */
export const appStore: AppStore = createAppStore();

/**
 * Puts an area's reducer under its key, in every store made from the root
 * reducer; stores made afterwards start with its initial state, and the page's
 * store takes it at once.
 */
export function injectSlice<K extends LazySliceKey>(key: K, reducer: Reducer<RootState[K]>): void {
  // The key's type is RootState's, not one the combined reducer could infer from its placeholders.
  const inject = rootReducer.inject as (slice: { reducerPath: string; reducer: Reducer }, config: { overrideExisting: boolean }) => unknown;
  inject({ reducerPath: key, reducer: replacingPlaceholder(reducer) }, { overrideExisting: true });
  appStore.dispatch({ type: "store/injectSlice", payload: key });
}
