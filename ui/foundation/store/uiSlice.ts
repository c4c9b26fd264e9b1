import { createSlice, type PayloadAction } from "@reduxjs/toolkit";

export type SidebarView = "collections" | "history" | "settings";
export type ToolsPanelTab = "console" | "network" | "performance" | "terminal";

/** Transient view state; nothing here is stored. */
export interface UiState {
  sidebarView: SidebarView;
  commandPaletteOpen: boolean;
  responsePanelVisible: boolean;
  environmentManagerOpen: boolean;
  cookiesManagerOpen: boolean;
  apiTestingOpen: boolean;
  scriptConsoleVisible: boolean;
  toolsPanelTab: ToolsPanelTab;
}

const initialState: UiState = {
  sidebarView: "collections",
  commandPaletteOpen: false,
  responsePanelVisible: true,
  environmentManagerOpen: false,
  cookiesManagerOpen: false,
  apiTestingOpen: false,
  scriptConsoleVisible: false,
  toolsPanelTab: "console",
};

const uiSlice = createSlice({
  name: "ui",
  initialState,
  reducers: {
    setSidebarView(state, action: PayloadAction<SidebarView>) {
      state.sidebarView = action.payload;
    },
    setCommandPaletteOpen(state, action: PayloadAction<boolean>) {
      state.commandPaletteOpen = action.payload;
    },
    setResponsePanelVisible(state, action: PayloadAction<boolean>) {
      state.responsePanelVisible = action.payload;
    },
    setEnvironmentManagerOpen(state, action: PayloadAction<boolean>) {
      state.environmentManagerOpen = action.payload;
    },
    setCookiesManagerOpen(state, action: PayloadAction<boolean>) {
      state.cookiesManagerOpen = action.payload;
    },
    setApiTestingOpen(state, action: PayloadAction<boolean>) {
      state.apiTestingOpen = action.payload;
    },
    setScriptConsoleVisible(state, action: PayloadAction<boolean>) {
      state.scriptConsoleVisible = action.payload;
    },
    setToolsPanelTab(state, action: PayloadAction<ToolsPanelTab>) {
      state.toolsPanelTab = action.payload;
    },
    toggleScriptConsole(state) {
      state.scriptConsoleVisible = !state.scriptConsoleVisible;
    },
  },
});

export const {
  setSidebarView,
  setCommandPaletteOpen,
  setResponsePanelVisible,
  setEnvironmentManagerOpen,
  setCookiesManagerOpen,
  setApiTestingOpen,
  setScriptConsoleVisible,
  setToolsPanelTab,
  toggleScriptConsole,
} = uiSlice.actions;
export const uiReducer = uiSlice.reducer;
