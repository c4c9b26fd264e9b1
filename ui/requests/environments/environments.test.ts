// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import * as db from "../../foundation/db";
import { DEFAULT_SETTINGS } from "../../foundation/db";
import type { AppSettings, FolderRecord, KeyValueEntry } from "../../foundation/model";
import { initialCollectionsState } from "../../foundation/collections";
import { makeTestStore } from "../../foundation/appStore/testStore";
import "../register";
import { selectActiveVariables } from "../variables";
import { environmentClashMessage, nextCopyName } from "./environmentNames";
import * as rows from "./environmentRows";
import {
  addEnvironment,
  fetchEnvironments,
  removeEnvironment,
  saveEnvironment,
  setActiveCollectionEnvironment,
  setActiveGlobalEnvironment,
} from "./environmentThunks";
import type { EnvironmentRecord } from "./environmentTypes";
import {
  setEnvironmentDirty,
  setLiveEnvironmentVariables,
  setManagerScope,
  setSelectedEnvironmentId,
} from "./environmentsSlice";

// The row functions and the settings row are replaced; what is tested is what the store does with their answers.
vi.mock("./environmentRows", () => ({
  listEnvironments: vi.fn(),
  createEnvironment: vi.fn(),
  updateEnvironment: vi.fn(),
  deleteEnvironment: vi.fn(),
  duplicateEnvironment: vi.fn(),
}));
vi.mock("../../foundation/db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../foundation/db")>()),
  loadSettings: vi.fn(),
  saveSettings: vi.fn(),
}));

const row = (key: string, value: string, enabled = true): KeyValueEntry => ({ id: `${key}-${value}`, key, value, enabled });

const environment = (id: string, collectionId: string | null, variables: KeyValueEntry[] = []): EnvironmentRecord => ({
  id,
  workspace_id: "ws-1",
  collection_id: collectionId,
  name: id,
  variables,
  sort_order: 1,
  created_at: 1,
  updated_at: 1,
});

const settings = (overrides: Partial<AppSettings> = {}): AppSettings => ({ ...DEFAULT_SETTINGS, activeCollectionEnvironmentIds: {}, ...overrides });

function makeStore() {
  const folder = (id: string, parentId: string | null): FolderRecord => ({ id, workspace_id: "ws-1", parent_id: parentId, name: id, sort_order: 1, created_at: 1, updated_at: 1 });
  const store = makeTestStore({
    workspaces: { workspaces: [], activeWorkspaceId: "ws-1", switching: false },
    collections: { ...initialCollectionsState(), folders: [folder("col-1", null), folder("sub", "col-1")] },
  });
  return { dispatch: store.dispatch, state: () => store.getState().environments, store };
}

async function fetched(environments: EnvironmentRecord[], stored: AppSettings = settings()) {
  vi.mocked(rows.listEnvironments).mockResolvedValue(environments);
  vi.mocked(db.loadSettings).mockResolvedValue(stored);
  const harness = makeStore();
  await harness.dispatch(fetchEnvironments()).unwrap();
  return harness;
}

beforeEach(() => {
  vi.clearAllMocks();
  vi.mocked(db.saveSettings).mockResolvedValue(undefined);
});

describe("naming", () => {
  it.each([
    ["Dev", [], "Dev Copy"],
    ["Dev", ["Dev Copy"], "Dev Copy 2"],
    ["Dev", ["Dev Copy", "Dev Copy 2"], "Dev Copy 3"],
    ["Dev", ["Dev Copy 2"], "Dev Copy"],
    ["Dev Copy", ["Dev Copy 2"], "Dev Copy Copy"],
    ["dev", ["Dev Copy"], "dev Copy"],
  ])("a copy of %j among %j is named %j", async (source, taken, expected) => {
    expect(await nextCopyName(source, async (name) => taken.includes(name))).toBe(expected);
  });

  it("names the clashing name in double quotes", () => {
    expect(environmentClashMessage("Dev")).toBe('Environment "Dev" already exists in this scope');
  });
});

describe("environments/fetch", () => {
  it("splits globals from each collection's environments and takes the stored choice", async () => {
    const { state } = await fetched(
      [environment("g1", null), environment("c1", "col-1"), environment("g2", null), environment("c2", "col-1"), environment("d1", "col-2")],
      settings({ activeGlobalEnvironmentId: "g2", activeCollectionEnvironmentIds: { "col-1": "c2" } }),
    );
    expect(state().globalEnvironments.map((env) => env.id)).toEqual(["g1", "g2"]);
    expect(Object.fromEntries(Object.entries(state().collectionEnvironments).map(([key, list]) => [key, list.map((env) => env.id)]))).toEqual({
      "col-1": ["c1", "c2"],
      "col-2": ["d1"],
    });
    expect(state()).toMatchObject({ activeGlobalEnvironmentId: "g2", activeCollectionEnvironmentIds: { "col-1": "c2" }, loading: false });
  });

  it("keeps the selection, live edits and dirty mark across a fetch", async () => {
    const { dispatch, state } = await fetched([environment("g1", null)]);
    dispatch(setSelectedEnvironmentId("g1"));
    dispatch(setLiveEnvironmentVariables({ envId: "g1", variables: [row("a", "1")] }));
    dispatch(setEnvironmentDirty(true));
    await dispatch(fetchEnvironments()).unwrap();
    expect(state()).toMatchObject({ selectedEnvironmentId: "g1", dirty: true, liveVariablesByEnvId: { g1: [row("a", "1")] } });
  });

  it("keeps the old lists when reading fails", async () => {
    const { dispatch, state } = await fetched([environment("g1", null)]);
    vi.mocked(rows.listEnvironments).mockRejectedValue("database is locked");
    await expect(dispatch(fetchEnvironments()).unwrap()).rejects.toBe("database is locked");
    expect(state().globalEnvironments.map((env) => env.id)).toEqual(["g1"]);
    expect(state().loading).toBe(false);
  });
});

describe("creating, saving and deleting", () => {
  it("appends a new collection environment, selects it and clears the dirty mark", async () => {
    const { dispatch, state } = await fetched([]);
    dispatch(setEnvironmentDirty(true));
    vi.mocked(rows.createEnvironment).mockResolvedValue(environment("new", "col-9"));
    await dispatch(addEnvironment({ name: "new", collectionId: "col-9" })).unwrap();
    expect(rows.createEnvironment).toHaveBeenCalledWith({ name: "new", variables: [], collectionId: "col-9" }, "ws-1");
    expect(state().collectionEnvironments["col-9"].map((env) => env.id)).toEqual(["new"]);
    expect(state()).toMatchObject({ selectedEnvironmentId: "new", dirty: false });
  });

  it("leaves the slice as it was when the name clashes", async () => {
    const { dispatch, state } = await fetched([environment("g1", null)]);
    dispatch(setEnvironmentDirty(true));
    const before = state();
    vi.mocked(rows.createEnvironment).mockRejectedValue(new Error(environmentClashMessage("g1")));
    await expect(dispatch(addEnvironment({ name: "g1" })).unwrap()).rejects.toBe('Environment "g1" already exists in this scope');
    expect(state()).toBe(before);
  });

  it("replaces a saved environment and drops its live edits", async () => {
    const { dispatch, state } = await fetched([environment("c1", "col-1")]);
    dispatch(setLiveEnvironmentVariables({ envId: "c1", variables: [row("a", "live")] }));
    vi.mocked(rows.updateEnvironment).mockResolvedValue({ ...environment("c1", "col-1", [row("a", "saved")]), name: "Renamed" });
    await dispatch(saveEnvironment({ id: "c1", name: "Renamed" })).unwrap();
    expect(rows.updateEnvironment).toHaveBeenCalledWith("c1", { name: "Renamed" });
    expect(state().collectionEnvironments["col-1"][0].name).toBe("Renamed");
    expect(state().liveVariablesByEnvId).toEqual({});
  });

  it("deleting the active global environment clears the choice in the store and the settings row", async () => {
    const stored = settings({ activeGlobalEnvironmentId: "g1", activeCollectionEnvironmentIds: { "col-1": "g1", "col-2": "c2" } });
    const { dispatch, state } = await fetched([environment("g1", null), environment("c2", "col-2")], stored);
    dispatch(setSelectedEnvironmentId("g1"));
    vi.mocked(db.loadSettings).mockResolvedValue(structuredClone(stored));
    await dispatch(removeEnvironment("g1")).unwrap();
    const written = { ...stored, activeGlobalEnvironmentId: null, activeCollectionEnvironmentIds: { "col-1": null, "col-2": "c2" } };
    expect(db.saveSettings).toHaveBeenCalledWith(written);
    expect(state()).toMatchObject({
      globalEnvironments: [],
      selectedEnvironmentId: null,
      activeGlobalEnvironmentId: null,
      activeCollectionEnvironmentIds: written.activeCollectionEnvironmentIds,
    });
  });

  it("deleting an environment active nowhere leaves the settings row untouched", async () => {
    const stored = settings({ activeGlobalEnvironmentId: "g1" });
    const { dispatch, state } = await fetched([environment("g1", null), environment("g2", null)], stored);
    vi.mocked(db.loadSettings).mockResolvedValue(structuredClone(stored));
    await dispatch(removeEnvironment("g2")).unwrap();
    expect(db.saveSettings).not.toHaveBeenCalled();
    expect(state()).toMatchObject({ activeGlobalEnvironmentId: "g1" });
    expect(state().globalEnvironments.map((env) => env.id)).toEqual(["g1"]);
  });
});

describe("the active choice", () => {
  it("rewrites the whole settings row with the new global choice", async () => {
    const { dispatch, state } = await fetched([environment("g1", null)]);
    vi.mocked(db.loadSettings).mockResolvedValue(settings({ theme: "dark" }));
    await dispatch(setActiveGlobalEnvironment("g1")).unwrap();
    expect(db.saveSettings).toHaveBeenCalledWith(settings({ theme: "dark", activeGlobalEnvironmentId: "g1" }));
    expect(state().activeGlobalEnvironmentId).toBe("g1");
  });

  it("deactivating a collection's environment keeps its key with null", async () => {
    const { dispatch, state } = await fetched([environment("c1", "col-1")]);
    vi.mocked(db.loadSettings).mockResolvedValue(settings({ activeCollectionEnvironmentIds: { "col-1": "c1", "col-2": "x" } }));
    await dispatch(setActiveCollectionEnvironment({ collectionId: "col-1", environmentId: null })).unwrap();
    expect(state().activeCollectionEnvironmentIds).toEqual({ "col-1": null, "col-2": "x" });
  });

  it("changing the manager's scope clears the selection and the dirty mark", async () => {
    const { dispatch, state } = await fetched([environment("g1", null)]);
    dispatch(setSelectedEnvironmentId("g1"));
    dispatch(setEnvironmentDirty(true));
    dispatch(setManagerScope({ scope: "collection", collectionId: "col-1" }));
    expect(state()).toMatchObject({ managerScope: "collection", managerCollectionId: "col-1", selectedEnvironmentId: null, dirty: false });
  });

  it("resolves the collection's variables over the global ones, live edits first", async () => {
    const { dispatch, store } = await fetched(
      [environment("g1", null, [row("host", "global"), row("token", "g")]), environment("c1", "col-1", [row("host", "collection"), row("off", "x", false)])],
      settings({ activeGlobalEnvironmentId: "g1", activeCollectionEnvironmentIds: { "col-1": "c1" } }),
    );
    dispatch(setLiveEnvironmentVariables({ envId: "g1", variables: [row("token", "live")] }));
    expect(selectActiveVariables(store.getState(), "sub")).toEqual({ token: "live", host: "collection" });
    expect(selectActiveVariables(store.getState(), null)).toEqual({ token: "live" });
  });
});
