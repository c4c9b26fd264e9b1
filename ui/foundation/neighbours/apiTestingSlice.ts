import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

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
