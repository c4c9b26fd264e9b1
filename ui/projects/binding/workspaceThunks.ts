import { fetchCollections } from "../../foundation/collections";
import { createAppAsyncThunk, fetchHistory, warnOnFailure, type AppDispatch } from "../../foundation/store";
import { rebindProject } from "./rebindProject";
import {
  captureWorkspaceSession,
  createWorkspaceRow,
  createWorkspaceSession,
  deleteWorkspaceRow,
  dispatchWorkspaceLoads,
  forgetWorkspaceSession,
  getWorkspaceById,
  LAST_WORKSPACE,
  listWorkspaces,
  loadWorkspaceSession,
  pickInitialWorkspaceId,
  removeWorkspace,
  renameWorkspaceRow,
  restoreWorkspaceSession,
  saveWorkspaceSession,
  setActiveWorkspaceId,
  setWorkspaces,
  setWorkspaceSwitching,
  setWorkspaceWindowTitle,
  storeActiveWorkspaceId,
  upsertWorkspace,
  workspaceIdFromUrl,
  WORKSPACE_NOT_FOUND,
  type GitBinding,
  type WorkspaceSession,
} from "../../foundation/workspaces";

/** Loads the active workspace's data; a failing load stays inside its own operation. */
export async function reloadWorkspaceData(dispatch: AppDispatch): Promise<void> {
  await Promise.all([dispatch(fetchCollections()).then(warnOnFailure), reloadWorkspaceDataExceptCollections(dispatch)]);
}

/** The history and the loads the areas registered (environments, cookies). */
export async function reloadWorkspaceDataExceptCollections(dispatch: AppDispatch): Promise<void> {
  await Promise.all([dispatch(fetchHistory()).then(warnOnFailure), ...dispatchWorkspaceLoads(dispatch)]);
}

// The data follows the session's binding, not whether its project opened: a
// bound workspace whose project fails to open shows no collections.
async function loadForBinding(dispatch: AppDispatch, gitProject: GitBinding | null): Promise<void> {
  await dispatch(rebindProject(gitProject));
  if (gitProject) await reloadWorkspaceDataExceptCollections(dispatch);
  else await reloadWorkspaceData(dispatch);
}

export async function activateWorkspaceSession(dispatch: AppDispatch, session: WorkspaceSession): Promise<void> {
  await loadForBinding(dispatch, session.gitProject);
  restoreWorkspaceSession(dispatch, session);
}

export const bootstrapWorkspaces = createAppAsyncThunk("workspaces/bootstrap", async (_: void, { dispatch }) => {
  // Re-creates the default workspace when it is missing.
  const workspaces = await listWorkspaces();
  dispatch(setWorkspaces(workspaces));

  const activeWorkspaceId = pickInitialWorkspaceId(
    workspaces.map((workspace) => workspace.id),
    workspaceIdFromUrl(),
  );
  dispatch(setActiveWorkspaceId(activeWorkspaceId));
  storeActiveWorkspaceId(activeWorkspaceId);
  const picked = workspaces.find((workspace) => workspace.id === activeWorkspaceId);
  // The title never fails, so the data need not wait for it.
  const titled = picked ? setWorkspaceWindowTitle(picked.name) : Promise.resolve();

  // The page keeps its first tabs; only the data is loaded.
  const { gitProject } = loadWorkspaceSession(activeWorkspaceId);
  const loaded = gitProject ? loadForBinding(dispatch, gitProject) : reloadWorkspaceData(dispatch);
  await Promise.all([titled, loaded]);
  return { workspaces, activeWorkspaceId };
});

export const switchWorkspace = createAppAsyncThunk("workspaces/switch", async (targetId: string, { dispatch, getState, rejectWithValue }) => {
  const before = getState();
  if (before.workspaces.activeWorkspaceId === targetId) return targetId;
  const target = before.workspaces.workspaces.find((workspace) => workspace.id === targetId) ?? (await getWorkspaceById(targetId));
  if (!target) return rejectWithValue(WORKSPACE_NOT_FOUND);

  dispatch(setWorkspaceSwitching(true));
  try {
    saveWorkspaceSession(before.workspaces.activeWorkspaceId, captureWorkspaceSession(before));
    dispatch(setActiveWorkspaceId(targetId));
    storeActiveWorkspaceId(targetId);
    await setWorkspaceWindowTitle(target.name);
    await activateWorkspaceSession(dispatch, loadWorkspaceSession(targetId));
    return targetId;
  } finally {
    dispatch(setWorkspaceSwitching(false));
  }
});

export const createWorkspace = createAppAsyncThunk("workspaces/create", async (name: string, { dispatch }) => {
  const record = await createWorkspaceRow(name);
  dispatch(upsertWorkspace(record));
  saveWorkspaceSession(record.id, createWorkspaceSession());
  // The workspace exists whatever the switch makes of it.
  await dispatch(switchWorkspace(record.id)).then(warnOnFailure);
  return record;
});

export const renameWorkspace = createAppAsyncThunk(
  "workspaces/rename",
  async ({ id, name }: { id: string; name: string }, { dispatch, getState }) => {
    const record = await renameWorkspaceRow(id, name);
    dispatch(upsertWorkspace(record));
    if (getState().workspaces.activeWorkspaceId === id) await setWorkspaceWindowTitle(record.name);
    return record;
  },
);

export const deleteWorkspace = createAppAsyncThunk("workspaces/delete", async (id: string, { dispatch, getState, rejectWithValue }) => {
  const { workspaces, activeWorkspaceId } = getState().workspaces;
  if (!workspaces.some((workspace) => workspace.id !== id)) return rejectWithValue(LAST_WORKSPACE);
  const wasActive = activeWorkspaceId === id;

  await deleteWorkspaceRow(id);
  forgetWorkspaceSession(id);
  dispatch(removeWorkspace(id));

  if (wasActive) {
    const next = getState().workspaces.workspaces[0];
    if (next) {
      dispatch(setActiveWorkspaceId(next.id));
      storeActiveWorkspaceId(next.id);
      await setWorkspaceWindowTitle(next.name);
      await activateWorkspaceSession(dispatch, loadWorkspaceSession(next.id));
    }
  }
  return id;
});
