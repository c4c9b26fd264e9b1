import { createSlice, type PayloadAction } from "@reduxjs/toolkit";
import { newId, type TabKind, type TabRecord } from "../model";

export type { TabKind, TabRecord };

export interface TabsState {
  tabs: TabRecord[];
  activeTabId: string | null;
}

export interface AddTabPayload {
  id?: string;
  title?: string;
  requestId?: string;
  kind?: TabKind;
  runnerCollectionId?: string;
  runnerFolderId?: string | null;
  collectionFolderId?: string;
}

export const UNTITLED_REQUEST = "Untitled Request";

export function isRequestTab(tab: TabRecord): boolean {
  return tab.kind === undefined || tab.kind === "request";
}

export function newUntitledTab(id: string = newId()): TabRecord {
  return { id, title: UNTITLED_REQUEST, unsaved: false, pinned: false };
}

/** The id of the tab the page starts with; its draft is made by the request slice. */
export const initialRequestTabId = newId();

export function initialTabsState(): TabsState {
  return { tabs: [newUntitledTab(initialRequestTabId)], activeTabId: initialRequestTabId };
}

// After a close: the active tab must name a tab, and the strip is never empty.
function ensureActiveTab(state: TabsState) {
  if (state.tabs.length === 0) {
    const tab = newUntitledTab();
    state.tabs.push(tab);
    state.activeTabId = tab.id;
    return;
  }
  if (state.activeTabId === null || !state.tabs.some((tab) => tab.id === state.activeTabId)) {
    state.activeTabId = state.tabs[0].id;
  }
}

const tabsSlice = createSlice({
  name: "tabs",
  initialState: initialTabsState,
  reducers: {
    addTab(state, action: PayloadAction<AddTabPayload | undefined>) {
      const given = action.payload ?? {};
      const tab: TabRecord = {
        id: given.id ?? newId(),
        title: given.title ?? UNTITLED_REQUEST,
        unsaved: false,
        pinned: false,
        kind: given.kind ?? "request",
      };
      if (given.requestId !== undefined) tab.requestId = given.requestId;
      if (given.runnerCollectionId !== undefined) tab.runnerCollectionId = given.runnerCollectionId;
      if (given.runnerFolderId !== undefined) tab.runnerFolderId = given.runnerFolderId;
      if (given.collectionFolderId !== undefined) tab.collectionFolderId = given.collectionFolderId;
      state.tabs.push(tab);
      state.activeTabId = tab.id;
    },
    closeTab(state, action: PayloadAction<string>) {
      const index = state.tabs.findIndex((tab) => tab.id === action.payload);
      if (index < 0) return;
      const wasActive = state.activeTabId === action.payload;
      state.tabs.splice(index, 1);
      if (wasActive) {
        const next = state.tabs[Math.max(0, index - 1)];
        state.activeTabId = next ? next.id : null;
      }
      ensureActiveTab(state);
    },
    closeTabsByIds(state, action: PayloadAction<string[]>) {
      if (action.payload.length === 0) return;
      const closing = new Set(action.payload);
      const activeClosed = state.activeTabId !== null && closing.has(state.activeTabId);
      state.tabs = state.tabs.filter((tab) => !closing.has(tab.id));
      if (activeClosed) state.activeTabId = state.tabs[0]?.id ?? null;
      ensureActiveTab(state);
    },
    setActiveTab(state, action: PayloadAction<string | null>) {
      state.activeTabId = action.payload;
    },
    updateTab(state, action: PayloadAction<{ id: string; changes: Partial<TabRecord> }>) {
      const tab = state.tabs.find((candidate) => candidate.id === action.payload.id);
      if (tab) Object.assign(tab, action.payload.changes);
    },
    pinTab(state, action: PayloadAction<string>) {
      const tab = state.tabs.find((candidate) => candidate.id === action.payload);
      if (tab) tab.pinned = !tab.pinned;
    },
    reorderTabs(state, action: PayloadAction<TabRecord[]>) {
      state.tabs = action.payload;
    },
    restoreTabs(state, action: PayloadAction<{ tabs: TabRecord[]; activeTabId: string | null }>) {
      if (action.payload.tabs.length === 0) return;
      state.tabs = action.payload.tabs;
      state.activeTabId = action.payload.activeTabId;
    },
  },
});

export const { addTab, closeTab, closeTabsByIds, setActiveTab, updateTab, pinTab, reorderTabs, restoreTabs } = tabsSlice.actions;
export const tabsReducer = tabsSlice.reducer;
