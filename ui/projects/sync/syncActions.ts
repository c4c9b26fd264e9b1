import { clearFilesystemCollections, fetchCollections, setFilesystemCollections } from "../../foundation/collections";
import {
  clearGitProject,
  setGitError,
  closeForDeletedRequests,
  createAppAsyncThunk,
  failureMessage,
  isRequestTab,
  setSidebarView,
  updateTab,
  warnOnFailure,
  type AppDispatch,
  type RootState,
} from "../../foundation/store";
import { persistActiveGitBinding } from "../../foundation/workspaces";
import { AutoSaveScheduler } from "./autoSaveScheduler";
import { projectFilesChanged } from "./projectFacts";
import {
  clearDiskChangedTab,
  resetFilesystemSync,
  setAutoSaveStatus,
  setDiskChangedTabIds,
  setReloadError,
  setWatcherActive,
  setWatcherError,
} from "../../foundation/collections";
import { currentProjectEpoch, nextProjectEpoch } from "./projectEpoch";
import { projectLayer } from "./hostLayer";
import type { ReadProject, ProjectTreeRows, ProjectWatcher, TabFile } from "./projectLayer";
import { applyTabReload, planDiskReload } from "./reloadPlan";

export const WATCH_DEBOUNCE_MS = 400;
export const DISK_REFRESH_DELAY_MS = 50;
export const GIT_STATUS_AFTER_SAVE_MS = 600;
export const MERGE_CONFLICT_SAVE = "This file has a merge conflict \u2014 resolve it before auto-save.";
export const CHANGED_ON_DISK_SAVE = "The file changed on disk \u2014 your draft was kept.";

/** The workspace folder of the window's project, or null outside project mode. */
export function projectWorkspaceRoot(state: RootState): string | null {
  if (state.collections.sourceMode !== "filesystem") return null;
  return state.collections.filesystemRootPath || state.git.workspaceRootPath || null;
}

// One of each for the page.
let watcher: ProjectWatcher | null = null;
let watchedRoot: string | null = null;
let watchStarts = 0;
let reloadTimer: ReturnType<typeof setTimeout> | null = null;
let scheduler: AutoSaveScheduler | null = null;
let gitStatusTimer: ReturnType<typeof setTimeout> | null = null;

// The paths the watcher reported since the last reload it started.
let changedPaths = new Set<string>();

/** Reloads the project and its tabs 50 ms after the last call; `paths` are what the watcher saw change. */
export function scheduleDiskRefresh(dispatch: AppDispatch, paths: readonly string[] = []): void {
  for (const path of paths) changedPaths.add(path);
  if (reloadTimer) clearTimeout(reloadTimer);
  reloadTimer = setTimeout(() => {
    reloadTimer = null;
    const changed = [...changedPaths];
    changedPaths = new Set();
    void dispatch(refreshFromDisk(changed.length > 0 ? changed : undefined)).then(warnOnFailure);
  }, DISK_REFRESH_DELAY_MS);
}

/** The open request tabs, each with the file its request was read from. */
function requestTabFiles(state: RootState): TabFile[] {
  const paths = new Map(state.collections.requests.map((row) => [row.id, row.source_path]));
  const files: TabFile[] = [];
  for (const tab of state.tabs.tabs) {
    const sourcePath = isRequestTab(tab) && tab.requestId ? paths.get(tab.requestId) : undefined;
    if (sourcePath) files.push({ tabId: tab.id, sourcePath });
  }
  return files;
}

/**
 * Reads the project and puts its rows into the collections slice; null when
 * the project was closed or replaced meanwhile (or, with `sameRoot`, the
 * window no longer shows this workspace folder). A failure is shown in the
 * status bar until a read succeeds. No tab has taken the read yet, so each
 * tab's autosave keeps comparing with the text the tab was loaded from; the
 * tabs the caller reloads from the rows take the new texts then.
 */
async function readProjectRows(
  dispatch: AppDispatch,
  getState: () => RootState,
  { root, projectPath, paths, sameRoot }: { root: string; projectPath: string | null; paths?: readonly string[]; sameRoot: boolean },
): Promise<ReadProject | null> {
  const epoch = currentProjectEpoch();
  const current = () => epoch === currentProjectEpoch() && (!sameRoot || projectWorkspaceRoot(getState()) === root);
  let read: ReadProject;
  try {
    read = await projectLayer().readProject(root, projectPath, paths);
  } catch (failure) {
    if (current()) dispatch(setReloadError(failureMessage(failure)));
    throw failure;
  }
  if (!current()) return null;
  const { rows, workspaceName } = read;
  dispatch(setFilesystemCollections({ folders: rows.folders, requests: rows.requests, rootFolderId: rows.rootFolderId, rootPath: root, projectName: workspaceName }));
  projectLayer().pinDraftBases(root, requestTabFiles(getState()));
  dispatch(setReloadError(null));
  return read;
}

/** Without paths (the "Reload from disk" button) the whole folder is read again. */
export const refreshFromDisk = createAppAsyncThunk("filesystem/refreshFromDisk", async (paths: readonly string[] | undefined, { dispatch, getState }): Promise<ProjectTreeRows | null> => {
  const before = getState();
  const root = projectWorkspaceRoot(before);
  if (!root) return null;
  const previousRequestIds = before.collections.requests.map((request) => request.id);
  // Null: the project was closed or replaced while its folder was read.
  const read = await readProjectRows(dispatch, getState, { root, projectPath: before.git.projectPath, paths, sameRoot: true });
  if (!read) return null;
  const { rows } = read;

  const now = getState();
  const plan = planDiskReload({ tabs: now.tabs.tabs, previousRequestIds, requests: rows.requests });
  applyTabReload(dispatch, plan);
  dispatch(setDiskChangedTabIds(plan.diskChangedUnsavedTabIds));

  const keptOpen = new Set(now.tabs.tabs.filter((tab) => tab.unsaved && tab.requestId).map((tab) => tab.requestId));
  const closing = plan.missingRequestIds.filter((id) => !keptOpen.has(id));
  if (closing.length > 0) await dispatch(closeForDeletedRequests({ requestIds: closing }));
  dispatch(projectFilesChanged());
  return rows;
});

export const startWatcher = createAppAsyncThunk("filesystem/startWatcher", async (_: void, { dispatch, getState }): Promise<string | null> => {
  const root = projectWorkspaceRoot(getState());
  if (!root) return null;
  if (watcher && watchedRoot === root) {
    dispatch(setWatcherActive(true));
    return root;
  }
  watchStarts += 1;
  const start = watchStarts;
  const previous = watcher;
  watcher = null;
  watchedRoot = null;
  await previous?.stop().catch(() => {});
  dispatch(setWatcherError(null));
  const started = await projectLayer().startWatcher({
    workspaceRootPath: root,
    debounceMs: WATCH_DEBOUNCE_MS,
    onChange: (paths) => scheduleDiskRefresh(dispatch, paths),
    onError: (message) => {
      dispatch(setWatcherError(message));
      dispatch(setGitError(`File watcher: ${message}`));
    },
  });
  // A later start (or a stop) came while this one waited: exactly one watch stays.
  if (start !== watchStarts) {
    await started.stop().catch(() => {});
    return watchedRoot;
  }
  watcher = started;
  watchedRoot = root;
  dispatch(setWatcherActive(true));
  return root;
});

export const stopWatcher = createAppAsyncThunk("filesystem/stopWatcher", async (_: void, { dispatch }) => {
  watchStarts += 1;
  if (reloadTimer) clearTimeout(reloadTimer);
  reloadTimer = null;
  changedPaths = new Set();
  const running = watcher;
  watcher = null;
  watchedRoot = null;
  await running?.stop().catch(() => {});
  dispatch(setWatcherActive(false));
});

function restartGitStatusTimer(dispatch: AppDispatch): void {
  if (gitStatusTimer) clearTimeout(gitStatusTimer);
  gitStatusTimer = setTimeout(() => {
    gitStatusTimer = null;
    dispatch(projectFilesChanged());
  }, GIT_STATUS_AFTER_SAVE_MS);
}

// The paths of a git status are relative to the project folder.
function isConflicted(state: RootState, root: string, sourcePath: string): boolean {
  const { projectPath, status } = state.git;
  if (!projectPath || !status) return false;
  const base = projectPath.replace(/\\/g, "/").replace(/\/+$/, "");
  const folder = root.replace(/\\/g, "/").replace(/\/+$/, "");
  const inside = folder === base ? "" : folder.startsWith(`${base}/`) ? `${folder.slice(base.length + 1)}/` : null;
  if (inside === null) return false;
  const path = `${inside}${sourcePath.replace(/^\/+/, "")}`;
  return status.changes.some((change) => {
    const entry = change as { path?: unknown; status?: unknown } | null;
    return entry?.status === "conflicted" && entry.path === path;
  });
}

interface SaveChoice {
  /** The tab whose draft is written; the first tab of the request when absent. */
  tabId?: string;
  /** The user chose to write over a file changed on disk. */
  overwrite?: boolean;
}

async function writeAutoSave(requestId: string, dispatch: AppDispatch, getState: () => RootState, choice: SaveChoice = {}): Promise<void> {
  const state = getState();
  const root = projectWorkspaceRoot(state);
  if (!root || !state.collections.filesystemRootPath) return;
  const row = state.collections.requests.find((request) => request.id === requestId);
  const sourcePath = row?.source_path || null;
  if (sourcePath && isConflicted(state, root, sourcePath)) throw new Error(MERGE_CONFLICT_SAVE);
  const tab = state.tabs.tabs.find((candidate) => (choice.tabId ? candidate.id === choice.tabId : candidate.requestId === requestId));
  const draft = tab ? state.request.drafts[tab.id] : undefined;
  if (!tab || !draft) return;

  const outcome = await projectLayer().autoSaveRequest({
    request: { ...draft, id: requestId },
    collectionId: draft.collectionId ?? row?.collection_id ?? null,
    folders: state.collections.folders,
    workspaceRootPath: root,
    sourcePath,
    tabId: tab.id,
    overwrite: choice.overwrite === true,
  });
  if (outcome.kind === "changedOnDisk") {
    const flagged = getState().filesystemSync.diskChangedTabIds;
    if (!flagged.includes(tab.id)) dispatch(setDiskChangedTabIds([...flagged, tab.id]));
    throw new Error(CHANGED_ON_DISK_SAVE);
  }
  const written = outcome.row;
  const relative = (written.source_path ?? "").replace(/^\/+/, "");
  if (relative) projectLayer().markSelfWrite([`${root.replace(/\/+$/, "")}/${relative}`, relative]);
  dispatch(updateTab({ id: tab.id, changes: { unsaved: false, title: written.name || draft.name } }));
  restartGitStatusTimer(dispatch);
}

function autoSaveScheduler(dispatch: AppDispatch, getState: () => RootState): AutoSaveScheduler {
  scheduler ??= new AutoSaveScheduler({
    write: (requestId) => writeAutoSave(requestId, dispatch, getState),
    onStatus: (status) => dispatch(setAutoSaveStatus(status)),
  });
  return scheduler;
}

export const scheduleAutoSave = createAppAsyncThunk("filesystem/scheduleAutoSave", async (requestId: string, { dispatch, getState }) => {
  if (getState().collections.sourceMode !== "filesystem" || !requestId) return;
  autoSaveScheduler(dispatch, getState).schedule(requestId);
});

export const cancelAutoSaves = createAppAsyncThunk("filesystem/cancelAutoSaves", async (_: void, { dispatch }) => {
  scheduler?.destroy();
  scheduler = null;
  if (gitStatusTimer) clearTimeout(gitStatusTimer);
  gitStatusTimer = null;
  dispatch(resetFilesystemSync());
});

/**
 * "Reload from disk" on a tab: the user keeps what is on disk. A save of the
 * tab's draft still waiting is dropped, and the reload, which now counts the
 * tab as clean, takes its file (or closes it when the file is gone).
 */
export const reloadTabFromDisk = createAppAsyncThunk("filesystem/reloadTabFromDisk", async (tabId: string, { dispatch, getState }) => {
  const requestId = getState().tabs.tabs.find((tab) => tab.id === tabId)?.requestId;
  if (requestId) scheduler?.cancel(requestId);
  dispatch(updateTab({ id: tabId, changes: { unsaved: false } }));
  const reload = dispatch(refreshFromDisk());
  dispatch(clearDiskChangedTab(tabId));
  await reload.unwrap();
});

/**
 * "Overwrite" on a tab whose file changed on disk: the user chose to write
 * the tab's draft over what is there now.
 */
export const overwriteWithDraft = createAppAsyncThunk("filesystem/overwriteWithDraft", async (tabId: string, { dispatch, getState }) => {
  const requestId = getState().tabs.tabs.find((tab) => tab.id === tabId)?.requestId;
  if (!requestId || getState().collections.sourceMode !== "filesystem") return;
  scheduler?.cancel(requestId);
  dispatch(setAutoSaveStatus({ kind: "saving", requestId }));
  try {
    await writeAutoSave(requestId, dispatch, getState, { tabId, overwrite: true });
  } catch (failure) {
    dispatch(setAutoSaveStatus({ kind: "error", requestId, message: failureMessage(failure) }));
    throw failure;
  }
  dispatch(clearDiskChangedTab(tabId));
  dispatch(setAutoSaveStatus({ kind: "saved", requestId, at: Date.now() }));
});

/** Drops the saves still waiting for their debounce, keeping the watcher: before a branch switch replaces the files they were meant for. */
export const dropWaitingAutoSaves = createAppAsyncThunk("filesystem/dropWaitingAutoSaves", async () => {
  scheduler?.cancel();
});

/** After an edit of a tab: in project mode, a saved request with unsaved edits is saved again once the typing stops. */
export function autoSaveTabIfFilesystem(tabId: string) {
  return (dispatch: AppDispatch, getState: () => RootState): void => {
    const state = getState();
    if (state.collections.sourceMode !== "filesystem") return;
    const tab = state.tabs.tabs.find((candidate) => candidate.id === tabId);
    if (!tab?.requestId || !tab.unsaved) return;
    void dispatch(scheduleAutoSave(tab.requestId)).then(warnOnFailure);
  };
}

/** Stops the watcher and drops the waiting saves, before the window's project changes. */
export async function leaveProject(dispatch: AppDispatch): Promise<void> {
  nextProjectEpoch();
  await dispatch(stopWatcher());
  await dispatch(cancelAutoSaves());
}

export const closeFilesystemProject = createAppAsyncThunk("git/closeFilesystemProject", async (_: void, { dispatch, getState }) => {
  await leaveProject(dispatch);
  dispatch(clearGitProject());
  dispatch(clearFilesystemCollections());
  persistActiveGitBinding(getState(), null);
  await dispatch(fetchCollections()).then(warnOnFailure);
  dispatch(setSidebarView("collections"));
});

/** Reads the bound project's rows again (after a change git made, or when asked); no busy mark, no error line. */
export const refreshFilesystemCollections = createAppAsyncThunk(
  "git/refreshFilesystemCollections",
  async (_: void, { dispatch, getState }): Promise<ProjectTreeRows | null> => {
    const { workspaceRootPath, projectPath } = getState().git;
    if (!workspaceRootPath || !projectPath) return null;
    return (await readProjectRows(dispatch, getState, { root: workspaceRootPath, projectPath, sameRoot: false }))?.rows ?? null;
  },
);
