import { createSlice, original, type Draft, type PayloadAction } from "@reduxjs/toolkit";
import { defaultRunnerConfig, type RunnerConfig, type RunnerQueueItem, type RunnerResultItem } from "./runnerTypes";

export type RunnerPhase = "idle" | "configuring" | "running" | "completed" | "cancelled";
export type RunnerFilter = "all" | "passed" | "failed" | "skipped";

/** The one runner session of a page; none while `config` is null. */
export interface RunnerState {
  phase: RunnerPhase;
  config: RunnerConfig | null;
  queue: RunnerQueueItem[];
  selectedRequestIds: string[];
  results: RunnerResultItem[];
  activeResultId: string | null;
  filter: RunnerFilter;
  tabId: string | null;
  startedAt?: number;
  finishedAt?: number;
  runId?: string;
  error?: string;
}

declare module "../foundation/store" {
  interface LazySlices {
    runner: RunnerState;
  }
}

export const runnerInitialState = (): RunnerState => ({
  phase: "idle",
  config: null,
  queue: [],
  selectedRequestIds: [],
  results: [],
  activeResultId: null,
  filter: "all",
  tabId: null,
});

export interface OpenRunnerSessionPayload {
  tabId: string;
  collectionId: string;
  folderId: string | null;
  collectionName: string;
  queue: RunnerQueueItem[];
}

const idsOf = (queue: readonly RunnerQueueItem[]) => queue.map((item) => item.requestId);

function clearRun(state: RunnerState) {
  state.results = [];
  state.activeResultId = null;
  delete state.startedAt;
  delete state.finishedAt;
  delete state.runId;
  delete state.error;
}

// The selection always follows the queue's order.
function inQueueOrder(queue: readonly RunnerQueueItem[], selected: Iterable<string>): string[] {
  const chosen = new Set(selected);
  return idsOf(queue).filter((id) => chosen.has(id));
}

/**
 * Puts each notice's result in place of the one with its id, or after the
 * others when it is new. The ids are looked up in the plain list the action
 * started from: reading them through the draft would make a proxy of every
 * result passed over, the whole list for each new one.
 */
function upsertResults(state: Draft<RunnerState>, items: readonly RunnerResultItem[]) {
  const base = original(state)?.results ?? [];
  const added = new Map<string, number>();
  for (const item of items) {
    let index = added.get(item.id) ?? -1;
    // Searched from the end: the item completing is almost always among the last started.
    if (index < 0) for (index = base.length - 1; index >= 0 && base[index].id !== item.id; ) index -= 1;
    if (index >= 0) state.results[index] = item;
    else added.set(item.id, state.results.push(item) - 1);
    if (state.activeResultId === null || item.status === "failed" || item.status === "running") state.activeResultId = item.id;
  }
}

const runnerSlice = createSlice({
  name: "runner",
  initialState: runnerInitialState,
  reducers: {
    openRunnerSession(state, action: PayloadAction<OpenRunnerSessionPayload>) {
      const { tabId, collectionId, folderId, collectionName, queue } = action.payload;
      state.phase = "configuring";
      state.tabId = tabId;
      state.config = { ...defaultRunnerConfig, collectionId, folderId, collectionName };
      state.queue = queue;
      state.selectedRequestIds = idsOf(queue);
      state.filter = "all";
      clearRun(state);
    },
    patchRunnerConfig(state, action: PayloadAction<Partial<RunnerConfig>>) {
      if (!state.config) return;
      const config = state.config as unknown as Record<string, unknown>;
      for (const [key, value] of Object.entries(action.payload)) {
        if (value === undefined) delete config[key];
        else config[key] = value;
      }
    },
    setSelectedRequestIds(state, action: PayloadAction<string[]>) {
      state.selectedRequestIds = action.payload;
    },
    toggleRequestSelected(state, action: PayloadAction<string>) {
      const id = action.payload;
      if (state.selectedRequestIds.includes(id)) state.selectedRequestIds = state.selectedRequestIds.filter((selected) => selected !== id);
      else state.selectedRequestIds = inQueueOrder(state.queue, [...state.selectedRequestIds, id]);
    },
    selectAllRequests(state) {
      state.selectedRequestIds = idsOf(state.queue);
    },
    deselectAllRequests(state) {
      state.selectedRequestIds = [];
    },
    reorderSelectedQueue(state, action: PayloadAction<string[]>) {
      const byId = new Map(state.queue.map((item) => [item.requestId, item]));
      const placed = new Set<string>();
      const queue: RunnerQueueItem[] = [];
      for (const id of action.payload) {
        const item = byId.get(id);
        if (!item || placed.has(id)) continue;
        placed.add(id);
        queue.push(item);
      }
      for (const item of state.queue) if (!placed.has(item.requestId)) queue.push(item);
      state.queue = queue;
      state.selectedRequestIds = inQueueOrder(queue, state.selectedRequestIds);
    },
    resetRunnerConfig(state) {
      if (!state.config) return;
      const { collectionId, folderId, collectionName } = state.config;
      state.config = { ...defaultRunnerConfig, collectionId, folderId, collectionName };
      state.selectedRequestIds = idsOf(state.queue);
      state.results = [];
      state.activeResultId = null;
      state.filter = "all";
      state.phase = "configuring";
      delete state.error;
    },
    runnerRunStarted(state, action: PayloadAction<{ runId: string; startedAt: number }>) {
      state.phase = "running";
      state.runId = action.payload.runId;
      state.startedAt = action.payload.startedAt;
      delete state.finishedAt;
      state.results = [];
      state.activeResultId = null;
      delete state.error;
    },
    runnerItemUpsert(state, action: PayloadAction<RunnerResultItem>) {
      upsertResults(state, [action.payload]);
    },
    /** Several notices of a run at once, in the order they came: the same state as one action each. */
    runnerItemsUpsert(state, action: PayloadAction<RunnerResultItem[]>) {
      upsertResults(state, action.payload);
    },
    runnerPreviewsDropped(state, action: PayloadAction<string[]>) {
      const dropped = new Set(action.payload);
      for (const [index, result] of state.results.entries()) {
        if (dropped.has(result.id)) state.results[index] = { ...result, responsePreview: null };
      }
    },
    runnerRunFinished(state, action: PayloadAction<{ finishedAt: number; cancelled: boolean; error?: string }>) {
      state.phase = action.payload.cancelled ? "cancelled" : "completed";
      state.finishedAt = action.payload.finishedAt;
      if (action.payload.error === undefined) delete state.error;
      else state.error = action.payload.error;
    },
    setRunnerFilter(state, action: PayloadAction<RunnerFilter>) {
      state.filter = action.payload;
    },
    setActiveResultId(state, action: PayloadAction<string | null>) {
      state.activeResultId = action.payload;
    },
    clearRunnerResults(state) {
      clearRun(state);
      state.phase = "configuring";
    },
    closeRunnerSession() {
      return runnerInitialState();
    },
    refreshRunnerQueue(state, action: PayloadAction<RunnerQueueItem[]>) {
      const fresh = action.payload;
      const freshById = new Map(fresh.map((item) => [item.requestId, item]));
      const known = new Set(idsOf(state.queue));
      const kept = state.queue.filter((item) => freshById.has(item.requestId)).map((item) => freshById.get(item.requestId)!);
      const queue = [...kept, ...fresh.filter((item) => !known.has(item.requestId))];
      const selected = new Set(state.selectedRequestIds);
      let selection = idsOf(queue).filter((id) => selected.has(id) || !known.has(id));
      if (selection.length === 0) selection = idsOf(queue);
      state.queue = queue;
      state.selectedRequestIds = selection;
    },
  },
});

export const {
  openRunnerSession,
  patchRunnerConfig,
  setSelectedRequestIds,
  toggleRequestSelected,
  selectAllRequests,
  deselectAllRequests,
  reorderSelectedQueue,
  resetRunnerConfig,
  runnerRunStarted,
  runnerItemUpsert,
  runnerItemsUpsert,
  runnerPreviewsDropped,
  runnerRunFinished,
  setRunnerFilter,
  setActiveResultId,
  clearRunnerResults,
  closeRunnerSession,
  refreshRunnerQueue,
} = runnerSlice.actions;
export const runnerReducer = runnerSlice.reducer;
