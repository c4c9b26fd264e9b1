import { createSlice } from "@reduxjs/toolkit";

// The batch runner fills in its session state when it lands; until then the
// slice knows only which tab holds the runner session.
export interface RunnerState {
  tabId: string | null;
}

const runnerSlice = createSlice({
  name: "runner",
  initialState: (): RunnerState => ({ tabId: null }),
  reducers: {
    closeRunnerSession() {
      return { tabId: null };
    },
  },
});

export const { closeRunnerSession } = runnerSlice.actions;
export const runnerReducer = runnerSlice.reducer;
