import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import { confirmCollectionImport } from "../../foundation/collections";
import type { AppSettings, KeyValueEntry } from "../../foundation/model";
import {
  addEnvironment,
  copyEnvironment,
  fetchEnvironments,
  removeEnvironment,
  saveEnvironment,
  setActiveCollectionEnvironment,
  setActiveGlobalEnvironment,
} from "./environmentThunks";
import type { EnvironmentRecord } from "./environmentTypes";
import { environmentsInitialState, type EnvironmentManagerScope, type EnvironmentsState } from "./environmentsState";

export { environmentsInitialState, type EnvironmentManagerScope, type EnvironmentsState } from "./environmentsState";

/** Globals (no collection) apart from each collection's environments, list order kept. */
export function splitEnvironmentsByScope(environments: readonly EnvironmentRecord[]): {
  globalEnvironments: EnvironmentRecord[];
  collectionEnvironments: Record<string, EnvironmentRecord[]>;
} {
  const globalEnvironments: EnvironmentRecord[] = [];
  const collectionEnvironments: Record<string, EnvironmentRecord[]> = {};
  for (const environment of environments) {
    if (environment.collection_id === null) globalEnvironments.push(environment);
    else (collectionEnvironments[environment.collection_id] ??= []).push(environment);
  }
  return { globalEnvironments, collectionEnvironments };
}

type ActiveChoice = Pick<AppSettings, "activeGlobalEnvironmentId" | "activeCollectionEnvironmentIds">;

function takeActiveChoice(state: EnvironmentsState, choice: ActiveChoice) {
  state.activeGlobalEnvironmentId = choice.activeGlobalEnvironmentId ?? null;
  state.activeCollectionEnvironmentIds = { ...(choice.activeCollectionEnvironmentIds ?? {}) };
}

function appendEnvironment(state: EnvironmentsState, environment: EnvironmentRecord) {
  if (environment.collection_id === null) state.globalEnvironments.push(environment);
  else (state.collectionEnvironments[environment.collection_id] ??= []).push(environment);
  state.selectedEnvironmentId = environment.id;
  state.dirty = false;
}

function replaceEnvironment(list: EnvironmentRecord[], environment: EnvironmentRecord): boolean {
  const index = list.findIndex((candidate) => candidate.id === environment.id);
  if (index < 0) return false;
  list[index] = environment;
  return true;
}

const environmentsSlice = createSlice({
  name: "environments",
  initialState: environmentsInitialState,
  reducers: {
    setSelectedEnvironmentId(state, action: PayloadAction<string | null>) {
      state.selectedEnvironmentId = action.payload;
      state.dirty = false;
    },
    setManagerScope(state, action: PayloadAction<{ scope: EnvironmentManagerScope; collectionId?: string | null }>) {
      state.managerScope = action.payload.scope;
      state.managerCollectionId = action.payload.collectionId ?? null;
      state.selectedEnvironmentId = null;
      state.dirty = false;
    },
    setEnvironmentDirty(state, action: PayloadAction<boolean>) {
      state.dirty = action.payload;
    },
    setLiveEnvironmentVariables(state, action: PayloadAction<{ envId: string; variables: KeyValueEntry[] }>) {
      state.liveVariablesByEnvId[action.payload.envId] = action.payload.variables;
    },
    clearLiveEnvironmentVariables(state, action: PayloadAction<string>) {
      delete state.liveVariablesByEnvId[action.payload];
    },
    /** Sets the choice in the store only; the settings row is not written. */
    syncActiveFromSettings(state, action: PayloadAction<ActiveChoice>) {
      takeActiveChoice(state, action.payload);
    },
  },
  extraReducers: (builder) => {
    builder
      .addCase(fetchEnvironments.pending, (state) => {
        state.loading = true;
      })
      .addCase(fetchEnvironments.fulfilled, (state, action) => {
        Object.assign(state, splitEnvironmentsByScope(action.payload.environments));
        takeActiveChoice(state, action.payload.settings);
        state.loading = false;
      })
      .addCase(fetchEnvironments.rejected, (state) => {
        state.loading = false;
      })
      .addCase(addEnvironment.fulfilled, (state, action) => appendEnvironment(state, action.payload))
      .addCase(copyEnvironment.fulfilled, (state, action) => appendEnvironment(state, action.payload))
      .addCase(saveEnvironment.fulfilled, (state, action) => {
        const environment = action.payload;
        const list = environment.collection_id === null ? state.globalEnvironments : state.collectionEnvironments[environment.collection_id];
        if (list) replaceEnvironment(list, environment);
        delete state.liveVariablesByEnvId[environment.id];
        state.dirty = false;
      })
      .addCase(removeEnvironment.fulfilled, (state, action) => {
        const { id, settings } = action.payload;
        state.globalEnvironments = state.globalEnvironments.filter((environment) => environment.id !== id);
        for (const collectionId of Object.keys(state.collectionEnvironments)) {
          state.collectionEnvironments[collectionId] = state.collectionEnvironments[collectionId].filter((environment) => environment.id !== id);
        }
        delete state.liveVariablesByEnvId[id];
        if (state.selectedEnvironmentId === id) state.selectedEnvironmentId = null;
        if (settings) takeActiveChoice(state, settings);
        state.dirty = false;
      })
      .addCase(setActiveGlobalEnvironment.fulfilled, (state, action) => {
        state.activeGlobalEnvironmentId = action.payload.activeGlobalEnvironmentId ?? null;
      })
      .addCase(setActiveCollectionEnvironment.fulfilled, (state, action) => takeActiveChoice(state, action.payload))
      // An import stores its variables as a collection environment, new or merged into the one it had.
      .addCase(confirmCollectionImport.fulfilled, (state, action) => {
        for (const environment of action.payload?.environments ?? []) {
          const list = (state.collectionEnvironments[environment.collection_id] ??= []);
          if (!replaceEnvironment(list, environment)) list.push(environment);
          delete state.liveVariablesByEnvId[environment.id];
        }
        if (action.payload?.activeEnvironmentChoice) takeActiveChoice(state, action.payload.activeEnvironmentChoice);
      });
  },
});

export const {
  setSelectedEnvironmentId,
  setManagerScope,
  setEnvironmentDirty,
  setLiveEnvironmentVariables,
  clearLiveEnvironmentVariables,
  syncActiveFromSettings,
} = environmentsSlice.actions;
export const environmentsReducer = environmentsSlice.reducer;

// The root state's `environments` member is this slice once the module is part of the program.
declare module "../../foundation/store" {
  interface LazySlices {
    environments: EnvironmentsState;
  }
}
