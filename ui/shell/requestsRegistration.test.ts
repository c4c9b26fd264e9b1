import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import * as db from "../foundation/db";
import { DEFAULT_SETTINGS } from "../foundation/db";
import { appStore, createAppStore } from "../foundation/appStore";
import { makeTestStore } from "../foundation/appStore/testStore";
import { bootstrapWorkspaces, switchWorkspace } from "../projects/binding";
import * as workspaceRows from "../foundation/workspaces";
import { cookiesInitialState, normalizeCookie } from "../requests/cookies";
import * as cookieRows from "../requests/cookies";
import { environmentsInitialState, type EnvironmentRecord } from "../requests/environments";
import * as environmentRows from "../requests/environments";
import { initialCollectionSettingsState } from "../requests/folderSettings";
import { networkLogInitialState } from "../requests/networkLog";

vi.mock("../foundation/db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../foundation/db")>()),
  listFolders: vi.fn(),
  listWorkspaceRequests: vi.fn(),
  listHistory: vi.fn(),
  loadSettings: vi.fn(),
}));
vi.mock("../foundation/workspaces/workspaceRows", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../foundation/workspaces")>()),
  ensureDefaultWorkspaceRow: vi.fn(),
  listWorkspaces: vi.fn(),
}));
vi.mock("../requests/environments/environmentRows", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../requests/environments")>()),
  listEnvironments: vi.fn(),
}));
vi.mock("../requests/cookies/cookieRows", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../requests/cookies")>()),
  listCookies: vi.fn(),
}));

const personal = { id: "default-workspace", name: "Personal", created_at: 1 };
const work = { id: "ws-work", name: "Work", created_at: 2 };

const environment = (id: string, workspace: string): EnvironmentRecord => ({
  id,
  workspace_id: workspace,
  collection_id: null,
  name: id,
  variables: [],
  sort_order: 0,
  created_at: 1,
  updated_at: 1,
});

// Made before the requests area registers: it still holds the placeholders.
const early = createAppStore();

beforeAll(async () => {
  await import("../requests/register");
});

beforeEach(() => {
  vi.clearAllMocks();
  localStorage.clear();
  vi.mocked(db.listFolders).mockResolvedValue([]);
  vi.mocked(db.listWorkspaceRequests).mockResolvedValue([]);
  vi.mocked(db.listHistory).mockResolvedValue([]);
  vi.mocked(db.loadSettings).mockResolvedValue({ ...DEFAULT_SETTINGS, activeGlobalEnvironmentId: "env-a" });
  vi.mocked(workspaceRows.ensureDefaultWorkspaceRow).mockResolvedValue(personal);
  vi.mocked(workspaceRows.listWorkspaces).mockResolvedValue([personal, work]);
  vi.mocked(environmentRows.listEnvironments).mockImplementation(async (workspace) => [environment(`env-${workspace}`, workspace ?? "")]);
  vi.mocked(cookieRows.listCookies).mockImplementation(async (workspace) => [
    { ...normalizeCookie({ domain: "127.0.0.1", name: "sid", value: workspace ?? "" }, `c-${workspace}`), workspaceId: workspace ?? "" },
  ]);
});

describe("the store built through the requests area's registration", () => {
  const realSlices = () => ({
    environments: environmentsInitialState(),
    cookies: cookiesInitialState(),
    collectionSettings: initialCollectionSettingsState(),
    networkLog: networkLogInitialState(),
  });

  it("starts with the real environments, cookies, collection settings and network log slices, keys in their order", () => {
    const state = makeTestStore().getState();
    expect(state).toMatchObject(realSlices());
    expect(Object.keys(state)).toEqual([
      "tabs", "request", "response", "collections", "history", "settings", "ui", "scanner", "environments",
      "scriptExecution", "cookies", "workspaces", "runner", "collectionSettings", "networkLog", "git", "apiTesting", "filesystemSync",
    ]);
    expect(state.scanner).toEqual({});
  });

  it("gives the page's store the real slices at once, and an earlier store with its next action", () => {
    expect(appStore.getState()).toMatchObject(realSlices());
    expect(early.getState().cookies).toEqual({});
    early.dispatch({ type: "ui/setToolsPanelTab", payload: "network" });
    expect(early.getState()).toMatchObject(realSlices());
  });

  it("keeps a preset slice state as it is", () => {
    const cookies = { cookies: [], loaded: true, loading: false };
    expect(makeTestStore({ cookies }).getState().cookies).toBe(cookies);
  });

  it("has the bootstrap load the chosen workspace's environments and cookies, and a switch load the target's", async () => {
    const store = makeTestStore();
    await store.dispatch(bootstrapWorkspaces()).unwrap();
    let state = store.getState();
    expect(state.environments.globalEnvironments.map((env) => env.id)).toEqual(["env-default-workspace"]);
    expect(state.environments.activeGlobalEnvironmentId).toBe("env-a");
    expect(state.cookies).toMatchObject({ loaded: true, cookies: [{ id: "c-default-workspace" }] });
    expect(environmentRows.listEnvironments).toHaveBeenCalledTimes(1);
    expect(cookieRows.listCookies).toHaveBeenCalledTimes(1);

    await store.dispatch(switchWorkspace(work.id)).unwrap();
    state = store.getState();
    expect(state.environments.globalEnvironments.map((env) => env.id)).toEqual(["env-ws-work"]);
    expect(state.cookies.cookies.map((cookie) => cookie.id)).toEqual(["c-ws-work"]);
  });

  it("restores a workspace's environment choice through the real slice after a switch away and back", async () => {
    const store = makeTestStore({ workspaces: { workspaces: [personal, work], activeWorkspaceId: personal.id, switching: false } });
    await store.dispatch(bootstrapWorkspaces()).unwrap();
    store.dispatch({ type: "environments/syncActiveFromSettings", payload: { activeGlobalEnvironmentId: "env-x", activeCollectionEnvironmentIds: { c: "env-c" } } });

    await store.dispatch(switchWorkspace(work.id)).unwrap();
    await store.dispatch(switchWorkspace(personal.id)).unwrap();
    expect(store.getState().environments).toMatchObject({ activeGlobalEnvironmentId: "env-x", activeCollectionEnvironmentIds: { c: "env-c" } });
  });
});
