import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeTestStore } from "../../foundation/appStore/testStore";
import { draftToRequestRow, requestRowToDraft } from "../../foundation/db";
import { createRequestDraft, type FolderRecord, type RequestRecord } from "../../foundation/model";
import { setFilesystemCollections } from "../../foundation/collections";
import { setDraft, setResponse, updateTab, addTab } from "../../foundation/store";
import { projectLayer } from "./hostLayer";
import type { AutoSaveRequestArgs, ProjectLayer, ProjectTreeRows } from "./projectLayer";
import { openProject } from "../binding";
import { autoSaveTabIfFilesystem, CHANGED_ON_DISK_SAVE, cancelAutoSaves, closeFilesystemProject, overwriteWithDraft, refreshFromDisk, reloadTabFromDisk, stopWatcher } from "./syncActions";

// The host's project folders are stood in for by the layer each case gives.
const layerInUse = vi.hoisted(() => ({ current: null as ProjectLayer | null }));
vi.mock("./hostLayer", () => ({
  projectLayer: () => layerInUse.current,
}));
function standInLayer(layer: ProjectLayer): void {
  layerInUse.current = layer;
}

const ROOT = "/p/korvane";
const rootRow: FolderRecord = { id: "col_1", workspace_id: "fs:col_1", parent_id: null, name: "Shop", sort_order: 0, created_at: 1, updated_at: 1, source_path: ROOT };
const row = (id: string, name: string): RequestRecord => ({
  ...draftToRequestRow({ ...createRequestDraft(name), id, url: `http://127.0.0.1/${name}` }, "col_1"),
  source_path: `collections/${name}.zelk`,
});

// The layer answers reads with `onDisk` and notes every autosave it is asked for.
let onDisk: ProjectTreeRows;
let saves: AutoSaveRequestArgs[];
let bases: unknown[];
const projectLayerNow = () => projectLayer();
let saveOutcome: "written" | "changedOnDisk";
let marked: string[];

beforeEach(() => {
  saves = [];
  bases = [];
  marked = [];
  saveOutcome = "written";
  standInLayer({
    openProject: () => Promise.resolve(null),
    readProject: async () => ({ rows: structuredClone(onDisk), workspaceName: "Shop" }),
    createFolderOnDisk: () => Promise.reject(new Error("not here")),
    saveRequestOnDisk: () => Promise.reject(new Error("not here")),
    autoSaveRequest: async (args) => {
      saves.push(args);
      if (saveOutcome === "changedOnDisk") return { kind: "changedOnDisk" };
      return { kind: "written", row: { ...draftToRequestRow(args.request, args.collectionId), source_path: args.sourcePath ?? "" } };
    },
    markSelfWrite: (paths) => marked.push(...(typeof paths === "string" ? [paths] : paths)),
    pinDraftBases: (root, tabs) => bases.push(["pin", root, tabs]),
    releaseDraftBases: (tabIds) => bases.push(["release", tabIds]),
    startWatcher: async () => ({ stop: async () => {} }),
  } satisfies ProjectLayer);
});

afterEach(async () => {
  vi.useRealTimers();
  const store = makeTestStore();
  await store.dispatch(cancelAutoSaves());
  await store.dispatch(stopWatcher());
});

/** A store in project mode with one tab per request given, each showing its saved request. */
function projectStore(requests: RequestRecord[], edited: string[] = []) {
  const store = makeTestStore();
  onDisk = { folders: [rootRow], requests, rootFolderId: "col_1" };
  store.dispatch(setFilesystemCollections({ folders: [rootRow], requests, rootFolderId: "col_1", rootPath: ROOT, projectName: "Shop" }));
  for (const request of requests) {
    store.dispatch(addTab({ id: `tab-${request.name}`, title: request.name, kind: "request" }));
    store.dispatch(updateTab({ id: `tab-${request.name}`, changes: { requestId: request.id, unsaved: edited.includes(request.name) } }));
    const draft = requestRowToDraft(request);
    store.dispatch(setDraft({ tabId: `tab-${request.name}`, request: edited.includes(request.name) ? { ...draft, url: "edited" } : draft }));
    store.dispatch(setResponse({ tabId: `tab-${request.name}`, response: { status: 200 } as never }));
  }
  return store;
}

describe("reloading the project from disk", () => {
  it("reloads the clean tab, keeps and flags the edited one, and closes the tab of a deleted file", async () => {
    const store = projectStore([row("req_1", "Clean"), row("req_2", "Edited"), row("req_3", "Deleted")], ["Edited"]);
    onDisk.requests = [{ ...row("req_1", "Clean"), url: "http://127.0.0.1/changed" }, row("req_2", "Edited")];
    await store.dispatch(refreshFromDisk()).unwrap();
    const state = store.getState();
    expect(state.tabs.tabs.map((tab) => tab.id)).toEqual(expect.arrayContaining(["tab-Clean", "tab-Edited"]));
    expect(state.tabs.tabs.some((tab) => tab.id === "tab-Deleted")).toBe(false);
    expect(state.request.drafts["tab-Clean"]!.url).toBe("http://127.0.0.1/changed");
    expect(state.response.responses["tab-Clean"]).toBeUndefined();
    expect(state.request.drafts["tab-Edited"]!.url).toBe("edited");
    expect(state.response.responses["tab-Edited"]).toBeDefined();
    expect(state.filesystemSync.diskChangedTabIds).toEqual(["tab-Edited"]);
  });

  it("a reload that fails leaves rows, tabs and flags as they were, and says why until a reload succeeds", async () => {
    const store = projectStore([row("req_1", "Clean")]);
    const working = projectLayerNow();
    const broken = "Cannot read collections/Clean.zelk: Failed to parse JSON";
    standInLayer({ ...working, readProject: () => Promise.reject(new Error(broken)) });
    const before = store.getState();
    const result = await store.dispatch(refreshFromDisk());
    expect(result.payload).toBe(broken);
    expect(store.getState().collections).toEqual(before.collections);
    expect(store.getState().tabs).toEqual(before.tabs);
    expect(store.getState().filesystemSync.reloadError).toBe(broken);

    standInLayer(working);
    await store.dispatch(refreshFromDisk()).unwrap();
    expect(store.getState().filesystemSync.reloadError).toBeNull();
  });

  it("tells the layer which tabs kept their drafts over a read and which were reloaded from it", async () => {
    const store = projectStore([row("req_1", "Clean"), row("req_2", "Edited")], ["Edited"]);
    await store.dispatch(refreshFromDisk()).unwrap();
    expect(bases).toEqual([
      ["pin", ROOT, [{ tabId: "tab-Clean", sourcePath: "collections/Clean.zelk" }, { tabId: "tab-Edited", sourcePath: "collections/Edited.zelk" }]],
      ["release", ["tab-Clean"]],
    ]);
  });
});

/** An edited tab whose autosave found its file changed on disk since it was read. */
async function storeWithChangedFile() {
  vi.useFakeTimers();
  saveOutcome = "changedOnDisk";
  const store = projectStore([row("req_1", "Hello")], ["Hello"]);
  store.dispatch(autoSaveTabIfFilesystem("tab-Hello"));
  await vi.advanceTimersByTimeAsync(800);
  return store;
}

describe("autosave from the editor", () => {
  it("writes the tab's draft by its file, marks the write as the page's own and clears the unsaved mark", async () => {
    vi.useFakeTimers();
    const store = projectStore([row("req_1", "Hello")], ["Hello"]);
    store.dispatch(autoSaveTabIfFilesystem("tab-Hello"));
    expect(store.getState().filesystemSync.autoSave).toEqual({ kind: "pending", requestId: "req_1" });
    await vi.advanceTimersByTimeAsync(800);
    expect(saves.map((save) => [save.request.url, save.sourcePath, save.collectionId])).toEqual([["edited", "collections/Hello.zelk", "col_1"]]);
    expect(marked).toEqual([`${ROOT}/collections/Hello.zelk`, "collections/Hello.zelk"]);
    expect(store.getState().tabs.tabs.find((tab) => tab.id === "tab-Hello")!.unsaved).toBe(false);
    expect(store.getState().filesystemSync.autoSave).toMatchObject({ kind: "saved", requestId: "req_1" });
  });

  it("a file changed on disk since it was read is not written over: the draft stays and the tab is flagged", async () => {
    const store = await storeWithChangedFile();
    const state = store.getState();
    expect(state.filesystemSync.autoSave).toEqual({ kind: "error", requestId: "req_1", message: CHANGED_ON_DISK_SAVE });
    expect(state.filesystemSync.diskChangedTabIds).toEqual(["tab-Hello"]);
    expect(state.tabs.tabs.find((tab) => tab.id === "tab-Hello")!.unsaved).toBe(true);
    expect(state.request.drafts["tab-Hello"]!.url).toBe("edited");
  });

  it("Overwrite writes the flagged tab's draft over the changed file, as the user chose, and clears the flag", async () => {
    const store = await storeWithChangedFile();
    saveOutcome = "written";
    await store.dispatch(overwriteWithDraft("tab-Hello")).unwrap();
    expect(saves.map((save) => [save.tabId, save.overwrite, save.request.url])).toEqual([
      ["tab-Hello", false, "edited"],
      ["tab-Hello", true, "edited"],
    ]);
    const state = store.getState();
    expect(state.filesystemSync.diskChangedTabIds).toEqual([]);
    expect(state.filesystemSync.autoSave).toMatchObject({ kind: "saved", requestId: "req_1" });
    expect(state.tabs.tabs.find((tab) => tab.id === "tab-Hello")!.unsaved).toBe(false);
  });

  it("Reload from disk drops the tab's waiting save and the tab takes the file as it is now", async () => {
    vi.useFakeTimers();
    const store = projectStore([row("req_1", "Hello")], ["Hello"]);
    store.dispatch(autoSaveTabIfFilesystem("tab-Hello"));
    onDisk = { ...onDisk, requests: [{ ...row("req_1", "Hello"), url: "http://127.0.0.1/outside" }] };
    await store.dispatch(reloadTabFromDisk("tab-Hello")).unwrap();
    await vi.advanceTimersByTimeAsync(2000);
    const state = store.getState();
    expect(saves).toEqual([]);
    expect(state.tabs.tabs.find((tab) => tab.id === "tab-Hello")!.unsaved).toBe(false);
    expect(state.request.drafts["tab-Hello"]!.url).toBe("http://127.0.0.1/outside");
    expect(state.filesystemSync.diskChangedTabIds).toEqual([]);
  });

  it("closing the project 300 ms after an edit drops the save, keeps the draft and returns to the database's collections", async () => {
    vi.useFakeTimers();
    const store = projectStore([row("req_1", "Hello")], ["Hello"]);
    store.dispatch(autoSaveTabIfFilesystem("tab-Hello"));
    await vi.advanceTimersByTimeAsync(300);
    // The database has nothing to list outside the desktop host; the close goes on without it.
    await store.dispatch(closeFilesystemProject()).unwrap();
    await vi.advanceTimersByTimeAsync(2000);
    const state = store.getState();
    expect(saves).toEqual([]);
    expect(state.filesystemSync.autoSave).toEqual({ kind: "idle" });
    expect(state.collections).toMatchObject({ sourceMode: "sqlite", filesystemRootPath: null, folders: [] });
    expect(state.tabs.tabs.find((tab) => tab.id === "tab-Hello")).toMatchObject({ unsaved: true });
    expect(state.request.drafts["tab-Hello"]!.url).toBe("edited");
  });
});

describe("opening a project from the tree", () => {
  const opened = (createdWorkspace: boolean, requests: RequestRecord[]) => ({
    projectPath: "/p",
    workspaceRootPath: ROOT,
    workspaceName: "Shop",
    workspaceId: "col_1",
    hasGit: false,
    createdWorkspace,
    rows: { folders: [rootRow], requests, rootFolderId: "col_1" },
  });

  it("a cancelled picker changes nothing and leaves no error or busy mark", async () => {
    const store = makeTestStore();
    expect(await store.dispatch(openProject()).unwrap()).toBeNull();
    expect(store.getState().git).toMatchObject({ busy: false, lastError: null, projectPath: null });
    expect(store.getState().collections.sourceMode).toBe("sqlite");
  });

  it.each([
    [true, [], "Opened Shop \u2014 korvane/ workspace ready"],
    [false, [row("req_1", "One")], "Opened Shop (1 request)"],
    [false, [row("req_1", "One"), row("req_2", "Two")], "Opened Shop (2 requests)"],
  ])("a project opened (new workspace: %s) shows its rows, is stored for the workspace and reports %j", async (created, requests, message) => {
    const store = makeTestStore();
    standInLayer({ ...({} as ProjectLayer), openProject: async () => opened(created, requests), startWatcher: async () => ({ stop: async () => {} }) });
    await store.dispatch(openProject()).unwrap();
    const state = store.getState();
    expect(state.git).toMatchObject({ projectPath: "/p", workspaceRootPath: ROOT, busy: false, lastSuccess: message });
    expect(state.collections).toMatchObject({ sourceMode: "filesystem", filesystemProjectName: "Shop", requests });
    expect(JSON.parse(localStorage.getItem("korvane.workspaceGitProjects")!)).toEqual({ "default-workspace": { projectPath: "/p", workspaceRootPath: ROOT, workspaceName: "Shop" } });
    localStorage.clear();
  });
});
