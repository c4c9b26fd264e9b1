// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import * as db from "../db";
import { createRequestDraft, type FolderRecord, type RequestRecord } from "../model";
import { makeTestStore } from "../appStore/testStore";
import { clearFilesystemCollections, collectionsReducer, initialCollectionsState, setFilesystemCollections, type CollectionsState } from "./collectionsSlice";
import { confirmCollectionImport, deleteFolder, fetchCollections } from "./collectionThunks";
import { registerImportPlanner, type ImportPlanRequest } from "./importStrategy";

vi.mock("../db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../db")>()),
  listFolders: vi.fn(),
  listWorkspaceRequests: vi.fn(),
  deleteFolderRow: vi.fn(),
  importCollectionGraph: vi.fn(),
  loadSettings: vi.fn(),
  saveSettings: vi.fn(),
}));

beforeEach(() => {
  vi.clearAllMocks();
});

const folder = (id: string, parent_id: string | null = null, name = id): FolderRecord =>
  ({ id, parent_id, name, workspace_id: "default-workspace", sort_order: 1, created_at: 1, updated_at: 1 }) as FolderRecord;
const request = (id: string, collection_id: string | null): RequestRecord => ({ ...db.draftToRequestRow({ ...createRequestDraft(id), id }), collection_id });

const tree = (): Partial<CollectionsState> => ({
  folders: [folder("api"), folder("auth", "api"), folder("deep", "auth"), folder("other")],
  requests: [request("login", "deep"), request("ping", "api"), request("keep", "other")],
  selectedFolderId: "deep",
});

describe("the project-mode reducers", () => {
  const lists = { folders: [folder("root")], requests: [], rootFolderId: "root", rootPath: "/p/korvane", projectName: "Shop" };

  it("raises the collapse key for a new root only, and keeps a selection that is among the new folders", () => {
    let state = collectionsReducer({ ...initialCollectionsState(), selectedFolderId: "gone" }, setFilesystemCollections(lists));
    expect(state).toMatchObject({ sourceMode: "filesystem", filesystemRootPath: "/p/korvane", filesystemProjectName: "Shop", selectedFolderId: "root", treeCollapseKey: 1 });
    state = collectionsReducer(state, setFilesystemCollections({ ...lists, folders: [folder("root"), folder("c", "root")] }));
    expect(state.treeCollapseKey).toBe(1);
    state = collectionsReducer({ ...state, selectedFolderId: "c" }, setFilesystemCollections({ ...lists, folders: [folder("root"), folder("c", "root")] }));
    expect(state.selectedFolderId).toBe("c");
    state = collectionsReducer(state, setFilesystemCollections({ ...lists, rootPath: "/q/korvane" }));
    expect(state.treeCollapseKey).toBe(2);
  });

  it("leaving project mode empties the lists and the selection", () => {
    const state = collectionsReducer(collectionsReducer(undefined, setFilesystemCollections(lists)), clearFilesystemCollections());
    expect(state).toEqual({ ...initialCollectionsState(), treeCollapseKey: 1 });
  });
});

describe("applying a move's new order", () => {
  it.each([
    { name: "a folder move writes parent and order into held folders and skips others", type: "collections/moveFolder/fulfilled", payload: [{ id: "deep", parent_id: "other", sort_order: 1000 }, { id: "unknown", parent_id: "other", sort_order: 2000 }] },
    { name: "a request reorder writes folder and order", type: "collections/reorderRequest/fulfilled", payload: [{ id: "ping", collection_id: "other", sort_order: 1000 }, { id: "keep", collection_id: "other", sort_order: 2000 }] },
  ])("$name", ({ type, payload }) => {
    const start = { ...initialCollectionsState(), ...tree() };
    const next = collectionsReducer(start, { type, payload });
    const list: { id: string }[] = type.includes("Folder") ? next.folders : next.requests;
    for (const row of payload) {
      const held = list.find((candidate) => candidate.id === row.id);
      if (row.id === "unknown") expect(held).toBeUndefined();
      else expect(held).toMatchObject(row);
    }
    expect(next.folders).toHaveLength(start.folders!.length);
  });

  it("keeps the entries a renumbering leaves as they were, so their rows need no new render", () => {
    const start = { ...initialCollectionsState(), ...tree() };
    // "api" and "other" already hold these values; only "auth" changes place.
    const payload = [
      { id: "api", parent_id: null, sort_order: 1 },
      { id: "auth", parent_id: null, sort_order: 2 },
      { id: "other", parent_id: null, sort_order: 1 },
    ];
    const next = collectionsReducer(start, { type: "collections/reorderFolder/fulfilled", payload });
    expect(next.folders.map((entry) => entry === start.folders![next.folders.indexOf(entry)])).toEqual([true, false, true, true]);
    expect(next.folders[1]).toMatchObject({ id: "auth", parent_id: null, sort_order: 2 });
  });
});

describe("collection operations", () => {
  it("fetch in project mode leaves the lists and touches no database", async () => {
    const store = makeTestStore();
    store.dispatch(setFilesystemCollections({ folders: [folder("root")], requests: [], rootFolderId: "root", rootPath: "/p", projectName: "P" }));
    await store.dispatch(fetchCollections());
    expect(db.listFolders).not.toHaveBeenCalled();
    expect(store.getState().collections.folders).toEqual([folder("root")]);
  });

  it("a database load that ends after a project was bound is dropped", async () => {
    const store = makeTestStore();
    let finish: (rows: FolderRecord[]) => void = () => {};
    vi.mocked(db.listFolders).mockReturnValue(new Promise((resolve) => (finish = resolve)));
    vi.mocked(db.listWorkspaceRequests).mockResolvedValue([]);
    const loading = store.dispatch(fetchCollections());
    store.dispatch(setFilesystemCollections({ folders: [folder("root")], requests: [], rootFolderId: "root", rootPath: "/p", projectName: "P" }));
    finish([folder("db-folder")]);
    await loading;
    expect(store.getState().collections.folders.map((candidate) => candidate.id)).toEqual(["root"]);
  });

  it("deleting a folder removes its subtree and their requests, closes their tabs and clears a selection inside it", async () => {
    const store = makeTestStore({ collections: { ...initialCollectionsState(), ...tree() } });
    store.dispatch({ type: "tabs/addTab", payload: { id: "t-login", requestId: "login" } });
    vi.mocked(db.deleteFolderRow).mockResolvedValue(undefined);

    await store.dispatch(deleteFolder("api")).unwrap();

    const { collections, tabs } = store.getState();
    expect(collections.folders.map((candidate) => candidate.id)).toEqual(["other"]);
    expect(collections.requests.map((candidate) => candidate.id)).toEqual(["keep"]);
    expect(collections.selectedFolderId).toBeNull();
    expect(tabs.tabs.map((tab) => tab.id)).not.toContain("t-login");
  });

  it("a failed deletion closes nothing and changes nothing", async () => {
    const store = makeTestStore({ collections: { ...initialCollectionsState(), ...tree() } });
    store.dispatch({ type: "tabs/addTab", payload: { id: "t-login", requestId: "login" } });
    vi.mocked(db.deleteFolderRow).mockRejectedValue("database is locked");
    await expect(store.dispatch(deleteFolder("api")).unwrap()).rejects.toBe("database is locked");
    expect(store.getState().collections.folders).toHaveLength(4);
    expect(store.getState().tabs.tabs.map((tab) => tab.id)).toContain("t-login");
  });
});

describe("collections/confirmImport", () => {
  it("answers the planner's refusal and imports nothing; a skipped plan stores nothing and answers null", async () => {
    const store = makeTestStore();
    vi.mocked(db.listFolders).mockResolvedValue([folder("old", null, "Shop")]);
    registerImportPlanner(async () => {
      throw new Error("Not a valid Postman collection.");
    });
    await expect(store.dispatch(confirmCollectionImport({ content: "{}", filename: "a.json" })).unwrap()).rejects.toBe("Not a valid Postman collection.");
    const seen: ImportPlanRequest[] = [];
    registerImportPlanner(async (request) => {
      seen.push(request);
      return null;
    });
    await expect(store.dispatch(confirmCollectionImport({ content: "{}", filename: "a.json", strategy: "skip" })).unwrap()).resolves.toBeNull();
    expect(seen).toEqual([{ content: "{}", filename: "a.json", formatId: null, strategy: "skip", existing: [folder("old", null, "Shop")] }]);
    expect(db.importCollectionGraph).not.toHaveBeenCalled();
  });

  it.each<[string, string | undefined, string[], boolean]>([
    ["makes the imported variables active when the collection has no choice", undefined, ["env-new"], true],
    ["makes them active when the choice names an environment the collection no longer has", "env-gone", ["env-new"], true],
    ["keeps a choice of an environment the collection has", "env-old", ["env-old", "env-new"], false],
  ])("%s", async (_, chosen, known, activated) => {
    const store = makeTestStore();
    vi.mocked(db.listFolders).mockResolvedValue([]);
    registerImportPlanner(async () => ({ data: { rootFolder: folder("col"), folders: [], requests: [] }, options: {} }) as never);
    const environment = { id: "env-new", workspace_id: "default-workspace", collection_id: "col", name: db.IMPORTED_ENVIRONMENT_NAME, variables: [], sort_order: 0, created_at: 1, updated_at: 1 };
    vi.mocked(db.importCollectionGraph).mockResolvedValue({ folders: [folder("col")], requests: [], environments: [environment], collectionEnvironmentIds: known });
    const settings = { activeGlobalEnvironmentId: null, activeCollectionEnvironmentIds: chosen ? { col: chosen } : {} };
    vi.mocked(db.loadSettings).mockResolvedValue(settings as never);
    const result = await store.dispatch(confirmCollectionImport({ content: "{}", filename: "a.json" })).unwrap();
    expect(result?.activeEnvironmentChoice?.activeCollectionEnvironmentIds ?? null).toEqual(activated ? { col: "env-new" } : null);
    expect(vi.mocked(db.saveSettings).mock.calls.length).toBe(activated ? 1 : 0);
  });

  it("drops a replaced collection's folders and requests from the tree before adding the stored rows", () => {
    const start = { ...initialCollectionsState(), ...tree() };
    const stored = { folders: [folder("api", null, "api again")], requests: [request("ping", "api")], replacedFolderIds: ["api", "auth", "deep"], activeEnvironmentChoice: null };
    const state = collectionsReducer(start, confirmCollectionImport.fulfilled(stored, "r", { content: "", filename: "" }));
    expect(state.folders.map((found) => found.name)).toEqual(["other", "api again"]);
    expect(state.requests.map((found) => found.id)).toEqual(["keep", "ping"]);
    expect(state.selectedFolderId).toBe("api");
  });
});
