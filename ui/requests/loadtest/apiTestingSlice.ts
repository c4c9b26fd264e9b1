import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import { defaultLoadTestConfig, type LoadTestConfig } from "./config";
import { emptyLoadTestRun, isLoadTestActive, type LoadTestRunSnapshot } from "./snapshot";

export type ApiTestingView = "config" | "results";
export type ApiTestingResultsTab = "summary" | "timeline" | "errors";

export interface ApiTestingState {
  view: ApiTestingView;
  resultsTab: ApiTestingResultsTab;
  config: LoadTestConfig;
  run: LoadTestRunSnapshot;
  running: boolean;
  lastError: string | null;
}

export function apiTestingInitialState(): ApiTestingState {
  return { view: "config", resultsTab: "summary", config: defaultLoadTestConfig(), run: emptyLoadTestRun(), running: false, lastError: null };
}

const apiTestingSlice = createSlice({
  name: "apiTesting",
  initialState: apiTestingInitialState,
  reducers: {
    setApiTestingView(state, action: PayloadAction<ApiTestingView>) {
      state.view = action.payload;
    },
    setApiTestingResultsTab(state, action: PayloadAction<ApiTestingResultsTab>) {
      state.resultsTab = action.payload;
    },
    patchApiTestingConfig(state, action: PayloadAction<Partial<LoadTestConfig>>) {
      Object.assign(state.config, action.payload);
    },
    replaceApiTestingConfig(state, action: PayloadAction<LoadTestConfig>) {
      state.config = action.payload;
    },
    setApiTestingRunSnapshot(state, action: PayloadAction<LoadTestRunSnapshot>) {
      state.run = action.payload;
      state.running = isLoadTestActive(action.payload.phase);
      if (action.payload.phase !== "idle") state.view = "results";
    },
    beginApiTestingRun(state) {
      state.lastError = null;
      state.running = true;
      state.view = "results";
      state.resultsTab = "summary";
      state.run = { ...emptyLoadTestRun(), phase: "running", startedAt: Date.now() };
    },
    setApiTestingRunning(state, action: PayloadAction<boolean>) {
      state.running = action.payload;
    },
    setApiTestingError(state, action: PayloadAction<string | null>) {
      state.lastError = action.payload;
    },
    backToApiTestingConfig(state) {
      if (state.running) return;
      state.view = "config";
      state.lastError = null;
    },
  },
});

export const {
  setApiTestingView,
  setApiTestingResultsTab,
  patchApiTestingConfig,
  replaceApiTestingConfig,
  setApiTestingRunSnapshot,
  beginApiTestingRun,
  setApiTestingRunning,
  setApiTestingError,
  backToApiTestingConfig,
} = apiTestingSlice.actions;
export const apiTestingReducer = apiTestingSlice.reducer;

// The root state's `apiTesting` member is this slice once the module is part of the program.
declare module "../../foundation/store" {
  interface LazySlices {
    apiTesting: ApiTestingState;
  }
}
