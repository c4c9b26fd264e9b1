import { loadSettings, saveSettings } from "../../foundation/db";
import type { KeyValueEntry } from "../../foundation/model";
// Deep imports on purpose: the root store imports this module, so going through
// the store's index here would close an import cycle.
import { createAppAsyncThunk, type RootState } from "../../foundation/store";
import { createEnvironment, deleteEnvironment, duplicateEnvironment, listEnvironments, updateEnvironment } from "./environmentRows";

const workspaceOf = (state: RootState) => state.workspaces.activeWorkspaceId;

export const fetchEnvironments = createAppAsyncThunk("environments/fetch", async (_: void, { getState }) => {
  const [environments, settings] = await Promise.all([listEnvironments(workspaceOf(getState())), loadSettings()]);
  return { environments, settings };
});

export const addEnvironment = createAppAsyncThunk(
  "environments/create",
  async (input: { name: string; variables?: KeyValueEntry[]; collectionId?: string | null }, { getState }) =>
    createEnvironment({ name: input.name, variables: input.variables ?? [], collectionId: input.collectionId ?? null }, workspaceOf(getState())),
);

export const saveEnvironment = createAppAsyncThunk(
  "environments/update",
  async ({ id, ...changes }: { id: string; name?: string; variables?: KeyValueEntry[] }) => updateEnvironment(id, changes),
);

export const removeEnvironment = createAppAsyncThunk("environments/delete", async (id: string) => {
  await deleteEnvironment(id);
  const settings = await loadSettings();
  let changed = false;
  if (settings.activeGlobalEnvironmentId === id) {
    settings.activeGlobalEnvironmentId = null;
    changed = true;
  }
  const collectionIds = { ...settings.activeCollectionEnvironmentIds };
  for (const [collectionId, environmentId] of Object.entries(collectionIds)) {
    if (environmentId === id) {
      collectionIds[collectionId] = null;
      changed = true;
    }
  }
  settings.activeCollectionEnvironmentIds = collectionIds;
  // A choice that named another environment leaves the row untouched.
  if (changed) await saveSettings(settings);
  return { id, settings: changed ? settings : null };
});

export const copyEnvironment = createAppAsyncThunk("environments/duplicate", async (id: string) => duplicateEnvironment(id));

export const setActiveGlobalEnvironment = createAppAsyncThunk("environments/setActiveGlobal", async (id: string | null) => {
  const settings = await loadSettings();
  settings.activeGlobalEnvironmentId = id;
  await saveSettings(settings);
  return settings;
});

export const setActiveCollectionEnvironment = createAppAsyncThunk(
  "environments/setActiveCollection",
  async ({ collectionId, environmentId }: { collectionId: string; environmentId: string | null }) => {
    const settings = await loadSettings();
    // A deactivated collection keeps its key, with null.
    settings.activeCollectionEnvironmentIds = { ...settings.activeCollectionEnvironmentIds, [collectionId]: environmentId };
    await saveSettings(settings);
    return settings;
  },
);
