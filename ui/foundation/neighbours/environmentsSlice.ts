import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import { createAppAsyncThunk } from "../store/appThunk";

// The environment operations land with the request subsystem; this slice holds
// the environment choice a workspace session saves and restores.
export interface EnvironmentsState {
  activeGlobalEnvironmentId: string | null;
  /** Collection id → chosen environment id, or null. */
  activeCollectionEnvironmentIds: Record<string, string | null>;
}

const environmentsSlice = createSlice({
  name: "environments",
  initialState: (): EnvironmentsState => ({ activeGlobalEnvironmentId: null, activeCollectionEnvironmentIds: {} }),
  reducers: {
    /** Sets the choice in the store only; the settings row is not written. */
    syncActiveFromSettings(
      state,
      action: PayloadAction<{ activeGlobalEnvironmentId: string | null; activeCollectionEnvironmentIds: Record<string, string | null> }>,
    ) {
      state.activeGlobalEnvironmentId = action.payload.activeGlobalEnvironmentId;
      state.activeCollectionEnvironmentIds = { ...action.payload.activeCollectionEnvironmentIds };
    },
  },
});

export const { syncActiveFromSettings } = environmentsSlice.actions;
export const environmentsReducer = environmentsSlice.reducer;

/** Placeholder until environments are stored: loads nothing. */
export const fetchEnvironments = createAppAsyncThunk("environments/fetch", async () => null);
