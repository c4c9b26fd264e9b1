import { createReducer, type Reducer } from "@reduxjs/toolkit";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { injectSlice } from "../../foundation/appStore";
import { makeTestStore } from "../../foundation/appStore/testStore";
import * as db from "../../foundation/db";
import type { ProjectLayer } from "../sync";
import { stopWatcher } from "../sync";
import { createAppAsyncThunk, type EnvironmentChoice, type RootState } from "../../foundation/store";
import { registerWorkspaceLoad, resetGitProjectBindingsForTests, resetWorkspaceSessionsForTests, workspaceIdFromUrl, writeWorkspaceGitProject } from "../../foundation/workspaces";
import * as rows from "../../foundation/workspaces";
import { bootstrapWorkspaces, createWorkspace, deleteWorkspace, renameWorkspace, switchWorkspace } from "./workspaceThunks";

// The host's project folders are stood in for by the layer each case gives.
const layerInUse = vi.hoisted(() => ({ current: null as ProjectLayer | null }));
vi.mock("../sync/hostLayer", () => ({
  projectLayer: () => layerInUse.current,
}));
function standInLayer(layer: ProjectLayer): void {
  layerInUse.current = layer;
}

vi.mock("../../foundation/db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../foundation/db")>()),
  listFolders: vi.fn(),
  listWorkspaceRequests: vi.fn(),
  listHistory: vi.fn(),
}));
vi.mock("../../foundation/workspaces/workspaceRows", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../foundation/workspaces")>()),
  ensureDefaultWorkspaceRow: vi.fn(),
  listWorkspaces: vi.fn(),
  getWorkspaceById: vi.fn(),
  createWorkspaceRow: vi.fn(),
  renameWorkspaceRow: vi.fn(),
  deleteWorkspaceRow: vi.fn(),
}));
vi.mock("../../foundation/workspaces/workspaceChoice", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../foundation/workspaces")>()),
  workspaceIdFromUrl: vi.fn(),
}));

// The environments slice belongs to the requests area; these tests need only the choice it keeps.
const choiceOnly = createReducer<EnvironmentChoice>({ activeGlobalEnvironmentId: null, activeCollectionEnvironmentIds: {} }, (builder) =>
  builder.addMatcher(
    (action): action is { type: string; payload: EnvironmentChoice } => action.type === "environments/syncActiveFromSettings",
    (_, action) => action.payload,
  ),
);
injectSlice("environments", choiceOnly as unknown as Reducer<RootState["environments"]>);

// A project layer that notes what it was asked; every operation not given fails.
function layerWith(given: Partial<ProjectLayer>) {
  const asked = { openProject: [] as unknown[], watched: [] as string[] };
  standInLayer({
    readProject: () => Promise.reject(new Error("not read here")),
    createFolderOnDisk: () => Promise.reject(new Error("not written here")),
    saveRequestOnDisk: () => Promise.reject(new Error("not written here")),
    autoSaveRequest: () => Promise.reject(new Error("not written here")),
    markSelfWrite: () => {},
    pinDraftBases: () => {},
    releaseDraftBases: () => {},
    ...given,
    openProject: (options) => {
      asked.openProject.push(options);
      return given.openProject ? given.openProject(options) : Promise.resolve(null);
    },
    startWatcher: async (options) => {
      asked.watched.push(options.workspaceRootPath);
      return { stop: async () => {} };
    },
  });
  return asked;
}

// An area's load: notes the workspace it loaded, or fails when told to.
const loadedFor: string[] = [];
let probeFails = false;
const probeLoad = createAppAsyncThunk("probe/load", async (_: void, { getState }) => {
  if (probeFails) throw new Error("probe table missing");
  loadedFor.push(getState().workspaces.activeWorkspaceId);
});
registerWorkspaceLoad("probe", () => probeLoad());

const personal = { id: "default-workspace", name: "Personal", created_at: 1 };
const work = { id: "ws-work", name: "Work", created_at: 2 };

function storeWith(workspaces = [personal, work]) {
  return makeTestStore({ workspaces: { workspaces, activeWorkspaceId: personal.id, switching: false } });
}

beforeEach(() => {
  vi.clearAllMocks();
  vi.mocked(db.listFolders).mockResolvedValue([]);
  vi.mocked(db.listWorkspaceRequests).mockResolvedValue([]);
  vi.mocked(db.listHistory).mockResolvedValue([]);
  vi.mocked(rows.deleteWorkspaceRow).mockResolvedValue(undefined);
  vi.mocked(workspaceIdFromUrl).mockReturnValue(null);
  loadedFor.length = 0;
  probeFails = false;
});

afterEach(async () => {
  // The watcher is one for the page, whichever store started it.
  await makeTestStore().dispatch(stopWatcher());
  resetWorkspaceSessionsForTests();
  resetGitProjectBindingsForTests();
  localStorage.clear();
});

describe("switching workspaces", () => {
  it("away and back restores tabs, drafts, responses, environment choice and folder, without script results", async () => {
    const store = storeWith();
    const tabId = store.getState().tabs.activeTabId!;
    store.dispatch({ type: "tabs/addTab", payload: { id: "t2", title: "Orders" } });
    store.dispatch({ type: "request/initDraft", payload: { tabId: "t2" } });
    store.dispatch({ type: "request/updateDraft", payload: { tabId: "t2", changes: { url: "http://127.0.0.1/orders" } } });
    store.dispatch({ type: "tabs/updateTab", payload: { id: "t2", changes: { unsaved: true } } });
    store.dispatch({ type: "response/setResponse", payload: { tabId: "t2", response: { status: 201 } } });
    store.dispatch({ type: "environments/syncActiveFromSettings", payload: { activeGlobalEnvironmentId: "env-g", activeCollectionEnvironmentIds: { c: "env-c" } } });
    store.dispatch({ type: "collections/setSelectedFolder", payload: "folder-1" });
    store.dispatch({ type: "tabs/setActiveTab", payload: tabId });
    const before = store.getState();

    await store.dispatch(switchWorkspace(work.id)).unwrap();
    const away = store.getState();
    expect(away.workspaces.activeWorkspaceId).toBe(work.id);
    expect(loadedFor).toEqual([work.id]);
    expect(away.tabs.tabs.map((tab) => tab.title)).toEqual(["Untitled Request"]);
    expect(away.environments.activeGlobalEnvironmentId).toBeNull();
    expect(away.collections.selectedFolderId).toBeNull();
    expect(localStorage.getItem("korvane.activeWorkspaceId")).toBe(work.id);
    expect(document.title).toBe("Korvane — Work");

    store.dispatch({ type: "scriptExecution/setScriptRunning", payload: { tabId: "t2", running: true } });
    await store.dispatch(switchWorkspace(personal.id)).unwrap();
    const back = store.getState();
    expect(back.tabs).toEqual(before.tabs);
    expect(back.request.drafts).toEqual(before.request.drafts);
    expect(back.response.responses).toEqual(before.response.responses);
    expect(back.environments).toEqual(before.environments);
    expect(back.collections.selectedFolderId).toBe("folder-1");
    expect(back.scriptExecution.byTab).toEqual({});
    expect(back.workspaces.switching).toBe(false);
    expect(document.title).toBe("Korvane — Personal");
  });

  it("to the active workspace does nothing", async () => {
    const store = storeWith();
    await store.dispatch(switchWorkspace(personal.id)).unwrap();
    expect(db.listFolders).not.toHaveBeenCalled();
    expect(loadedFor).toEqual([]);
    expect(localStorage.getItem("korvane.workspaceGitProjects")).toBeNull();
  });

  it("to an unknown workspace fails with Workspace not found and changes nothing", async () => {
    const store = storeWith();
    vi.mocked(rows.getWorkspaceById).mockResolvedValue(null);
    await expect(store.dispatch(switchWorkspace("nope")).unwrap()).rejects.toBe("Workspace not found");
    expect(store.getState().workspaces).toMatchObject({ activeWorkspaceId: personal.id, switching: false });
  });

  it("to a workspace bound to a project that cannot be opened shows no collections, keeps the error and the binding", async () => {
    const store = storeWith();
    const gone = { projectPath: "/gone", workspaceRootPath: "/gone/korvane", workspaceName: "Gone" };
    writeWorkspaceGitProject(work.id, gone);
    const asked = layerWith({ openProject: async () => Promise.reject(new Error("No korvane/ workspace found. Create one or choose a Korvane project.")) });
    vi.mocked(db.listFolders).mockResolvedValue([{ id: "f" } as never]);
    await store.dispatch(switchWorkspace(work.id)).unwrap();
    expect(asked.openProject).toEqual([{ projectPath: "/gone", createIfMissing: false }]);
    expect(db.listFolders).not.toHaveBeenCalled();
    expect(store.getState().collections).toMatchObject({ sourceMode: "sqlite", folders: [] });
    expect(store.getState().git).toMatchObject({ lastError: "No korvane/ workspace found. Create one or choose a Korvane project.", projectPath: null, busy: false });
    expect(asked.watched).toEqual([]);
    expect(JSON.parse(localStorage.getItem("korvane.workspaceGitProjects")!)[work.id]).toEqual(gone);
  });

  it("to a bound workspace shows its project's rows, stores the binding as read and watches the folder", async () => {
    const store = storeWith();
    writeWorkspaceGitProject(work.id, { projectPath: "/p", workspaceRootPath: "/p/korvane", workspaceName: "Old name" });
    const root = { id: "col_1", workspace_id: "fs:col_1", parent_id: null, name: "Shop", sort_order: 0, created_at: 1, updated_at: 1 };
    const asked = layerWith({
      openProject: async () => ({
        projectPath: "/p",
        workspaceRootPath: "/p/korvane",
        workspaceName: "Shop",
        workspaceId: "col_1",
        hasGit: false,
        createdWorkspace: false,
        rows: { folders: [root], requests: [], rootFolderId: "col_1" },
      }),
    });
    await store.dispatch(switchWorkspace(work.id)).unwrap();
    await vi.waitFor(() => expect(asked.watched).toEqual(["/p/korvane"]));
    expect(db.listFolders).not.toHaveBeenCalled();
    expect(store.getState().collections).toMatchObject({ sourceMode: "filesystem", filesystemRootPath: "/p/korvane", filesystemProjectName: "Shop", folders: [root] });
    expect(store.getState().git).toMatchObject({ projectPath: "/p", workspaceRootPath: "/p/korvane", workspaceName: "Shop" });
    expect(JSON.parse(localStorage.getItem("korvane.workspaceGitProjects")!)[work.id]).toEqual({ projectPath: "/p", workspaceRootPath: "/p/korvane", workspaceName: "Shop" });
  });
});

describe("creating, renaming and deleting", () => {
  it("a new workspace opens with one Untitled Request tab and no environment chosen", async () => {
    const store = storeWith();
    store.dispatch({ type: "environments/syncActiveFromSettings", payload: { activeGlobalEnvironmentId: "env-g", activeCollectionEnvironmentIds: {} } });
    const fresh = { id: "ws-new", name: "Backend API", created_at: 3 };
    vi.mocked(rows.createWorkspaceRow).mockResolvedValue(fresh);
    await store.dispatch(createWorkspace("Backend API")).unwrap();
    const state = store.getState();
    expect(state.workspaces.workspaces.map((workspace) => workspace.id)).toEqual([personal.id, work.id, "ws-new"]);
    expect(state.workspaces.activeWorkspaceId).toBe("ws-new");
    expect(state.tabs.tabs.map((tab) => tab.title)).toEqual(["Untitled Request"]);
    expect(state.request.drafts[state.tabs.activeTabId!]).toBeDefined();
    expect(state.environments.activeGlobalEnvironmentId).toBeNull();
  });

  it("a failed create passes the row's message on", async () => {
    const store = storeWith();
    vi.mocked(rows.createWorkspaceRow).mockRejectedValue('Workspace "work" already exists');
    await expect(store.dispatch(createWorkspace("work")).unwrap()).rejects.toBe('Workspace "work" already exists');
    expect(store.getState().workspaces.workspaces).toHaveLength(2);
  });

  it("renaming the active workspace retitles the window", async () => {
    const store = storeWith();
    vi.mocked(rows.renameWorkspaceRow).mockResolvedValue({ ...personal, name: "Home" });
    await store.dispatch(renameWorkspace({ id: personal.id, name: "Home" })).unwrap();
    expect(store.getState().workspaces.workspaces[0].name).toBe("Home");
    expect(document.title).toBe("Korvane — Home");
  });

  it("deleting the only workspace fails before touching the database", async () => {
    const store = storeWith([personal]);
    await expect(store.dispatch(deleteWorkspace(personal.id)).unwrap()).rejects.toBe("Cannot delete the last workspace");
    expect(rows.deleteWorkspaceRow).not.toHaveBeenCalled();
  });

  it("deleting the active workspace activates the first remaining one", async () => {
    const store = makeTestStore({ workspaces: { workspaces: [personal, work, { id: "c", name: "C", created_at: 3 }], activeWorkspaceId: "c", switching: false } });
    await store.dispatch(deleteWorkspace("c")).unwrap();
    const state = store.getState();
    expect(state.workspaces.activeWorkspaceId).toBe(personal.id);
    expect(state.workspaces.workspaces.map((workspace) => workspace.id)).toEqual([personal.id, work.id]);
    expect(localStorage.getItem("korvane.activeWorkspaceId")).toBe(personal.id);
  });

  it("deleting another workspace leaves the window's tabs and drafts alone", async () => {
    const store = storeWith();
    store.dispatch({ type: "tabs/addTab", payload: { id: "mine" } });
    const before = store.getState();
    await store.dispatch(deleteWorkspace(work.id)).unwrap();
    const after = store.getState();
    expect(after.tabs).toEqual(before.tabs);
    expect(after.request).toEqual(before.request);
    expect(db.listFolders).not.toHaveBeenCalled();
  });
});

describe("bootstrap", () => {
  it("picks the address's workspace over the remembered one, titles the window and loads its data", async () => {
    const store = makeTestStore();
    vi.mocked(rows.ensureDefaultWorkspaceRow).mockResolvedValue(personal);
    vi.mocked(rows.listWorkspaces).mockResolvedValue([personal, work]);
    vi.mocked(workspaceIdFromUrl).mockReturnValue(work.id);
    localStorage.setItem("korvane.activeWorkspaceId", personal.id);

    const result = await store.dispatch(bootstrapWorkspaces()).unwrap();

    expect(result).toEqual({ workspaces: [personal, work], activeWorkspaceId: work.id });
    expect(store.getState().workspaces.activeWorkspaceId).toBe(work.id);
    expect(localStorage.getItem("korvane.activeWorkspaceId")).toBe(work.id);
    expect(document.title).toBe("Korvane — Work");
    expect(db.listFolders).toHaveBeenCalledWith(work.id);
    expect(db.listHistory).toHaveBeenCalledWith(work.id);
    expect(loadedFor).toEqual([work.id]);
  });

  it("a registered load that fails ends inside its own operation and the others still load", async () => {
    const store = makeTestStore();
    vi.mocked(rows.ensureDefaultWorkspaceRow).mockResolvedValue(personal);
    vi.mocked(rows.listWorkspaces).mockResolvedValue([personal]);
    vi.mocked(db.listHistory).mockResolvedValue([{ id: "h1" } as never]);
    probeFails = true;

    await expect(store.dispatch(bootstrapWorkspaces()).unwrap()).resolves.toMatchObject({ activeWorkspaceId: personal.id });
    expect(store.getState().history.entries).toEqual([{ id: "h1" }]);
    expect(db.listFolders).toHaveBeenCalledWith(personal.id);
  });

  it("a workspace table that cannot be read leaves the slice as it was", async () => {
    const store = makeTestStore();
    vi.mocked(rows.listWorkspaces).mockRejectedValue("no such table: workspaces");
    await store.dispatch(bootstrapWorkspaces());
    expect(store.getState().workspaces).toEqual({ workspaces: [], activeWorkspaceId: "default-workspace", switching: false });
    expect(db.listFolders).not.toHaveBeenCalled();
  });
});
