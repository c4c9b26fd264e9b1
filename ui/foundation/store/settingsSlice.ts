import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import { DEFAULT_SETTINGS, loadSettings, saveSettings } from "../db";
import type { AppSettings } from "../model";
import { createAppAsyncThunk, failureMessage } from "./appThunk";

export interface SettingsState extends AppSettings {
  loaded: boolean;
}

export const loadAppSettings = createAppAsyncThunk("settings/load", async (_: void, { rejectWithValue }) => {
  try {
    return await loadSettings();
  } catch (reason) {
    // A damaged settings row must not keep the page from opening: the slice
    // keeps its defaults and the page goes on.
    const message = failureMessage(reason);
    console.error(`[korvane] The stored settings could not be read, using the defaults: ${message}`);
    return rejectWithValue(message);
  }
});

export const persistSettings = createAppAsyncThunk("settings/persist", async (settings: AppSettings) => {
  await saveSettings(settings);
  return settings;
});

// The environment choice is kept by the environment operations in the same
// stored row; take it from there so a settings change never undoes it.
async function storedEnvironmentChoice(fallback: AppSettings) {
  try {
    const stored = await loadSettings();
    return {
      activeGlobalEnvironmentId: stored.activeGlobalEnvironmentId,
      activeCollectionEnvironmentIds: stored.activeCollectionEnvironmentIds,
    };
  } catch {
    return {
      activeGlobalEnvironmentId: fallback.activeGlobalEnvironmentId,
      activeCollectionEnvironmentIds: fallback.activeCollectionEnvironmentIds,
    };
  }
}

export const persistSettingsPatch = createAppAsyncThunk("settings/persistPatch", async (patch: Partial<AppSettings>, { getState }) => {
  const current = settingsOf(getState().settings);
  const environments = await storedEnvironmentChoice(current);
  const next: AppSettings = { ...current, ...environments, ...patch };
  await saveSettings(next);
  return next;
});

/** The `AppSettings` members of the slice, without `loaded`. */
export function settingsOf(state: SettingsState): AppSettings {
  const { loaded: _loaded, ...settings } = state;
  return settings;
}

const settingsSlice = createSlice({
  name: "settings",
  initialState: (): SettingsState => ({ ...DEFAULT_SETTINGS, activeCollectionEnvironmentIds: { ...DEFAULT_SETTINGS.activeCollectionEnvironmentIds }, loaded: false }),
  reducers: {
    setTheme(state, action: PayloadAction<AppSettings["theme"]>) {
      state.theme = action.payload;
    },
    setIgnoreSsl(state, action: PayloadAction<boolean>) {
      state.ignoreSsl = action.payload;
    },
    setTimeoutMs(state, action: PayloadAction<number>) {
      state.timeoutMs = action.payload;
    },
    setSidebarCollapsed(state, action: PayloadAction<boolean>) {
      state.sidebarCollapsed = action.payload;
    },
    setWorkspaceLayout(state, action: PayloadAction<AppSettings["workspaceLayout"]>) {
      state.workspaceLayout = action.payload;
    },
    updateSettings(state, action: PayloadAction<Partial<AppSettings>>) {
      Object.assign(state, action.payload);
    },
  },
  extraReducers: (builder) => {
    builder
      .addCase(loadAppSettings.fulfilled, (state, action) => {
        Object.assign(state, action.payload);
        state.loaded = true;
      })
      .addCase(loadAppSettings.rejected, (state) => {
        // The defaults stand as the loaded settings.
        state.loaded = true;
      })
      .addCase(persistSettings.fulfilled, (state, action) => {
        Object.assign(state, action.payload);
      })
      .addCase(persistSettingsPatch.fulfilled, (state, action) => {
        Object.assign(state, action.payload);
      });
  },
});

export const { setTheme, setIgnoreSsl, setTimeoutMs, setSidebarCollapsed, setWorkspaceLayout, updateSettings } = settingsSlice.actions;
export const settingsReducer = settingsSlice.reducer;
