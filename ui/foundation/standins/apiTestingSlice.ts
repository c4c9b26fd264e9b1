import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

// Stands in for the load tester's state until requests can be load-tested: the
// request editor hands it the configuration, which nothing reads yet.

/** The load-test configuration; its members are the load tester's. */
export type ApiTestingConfig = Record<string, unknown>;

export interface ApiTestingState {
  config: ApiTestingConfig;
}

const apiTestingSlice = createSlice({
  name: "apiTesting",
  initialState: (): ApiTestingState => ({ config: {} }),
  reducers: {
    patchApiTestingConfig(state, action: PayloadAction<ApiTestingConfig>) {
      Object.assign(state.config, action.payload);
    },
  },
});

export const { patchApiTestingConfig } = apiTestingSlice.actions;
export const apiTestingReducer = apiTestingSlice.reducer;
