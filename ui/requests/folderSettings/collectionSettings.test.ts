// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import { initialCollectionsState, renameFolder } from "../../foundation/collections";
import * as db from "../../foundation/db";
import type { FolderRecord } from "../../foundation/model";
import { makeTestStore } from "../../foundation/appStore/testStore";
import "../register";
import {
  closeSettingsDraft,
  emptyFolderSettings,
  markSettingsSaved,
  openCollectionSettings,
  patchSettingsDraft,
  saveCollectionSettings,
  selectSettingsDraft,
  setSettingsSubTab,
} from "./index";

// The database functions are replaced; what is tested is what the thunks do with the store and their answers.
vi.mock("../../foundation/db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../foundation/db")>()),
  saveFolderSettings: vi.fn(),
  renameFolderRow: vi.fn(),
  listFolders: vi.fn(),
  listWorkspaceRequests: vi.fn(),
}));

const folder = (id: string, name: string, overrides: Partial<FolderRecord> = {}): FolderRecord => ({
  id,
  workspace_id: "default-workspace",
  parent_id: null,
  name,
  sort_order: 1,
  created_at: 1,
  updated_at: 1,
  ...overrides,
});

const folders = [
  folder("a", "Alpha", { headers_json: JSON.stringify([{ id: "h", key: "X-A", value: "1", enabled: true }]) }),
  folder("b", "Beta", { parent_id: "a" }),
];

function makeStore() {
  return makeTestStore({ collections: { ...initialCollectionsState(), folders } });
}

const collectionTabs = (store: ReturnType<typeof makeStore>) => store.getState().tabs.tabs.filter((tab) => tab.kind === "collection");

beforeEach(() => {
  vi.clearAllMocks();
  vi.mocked(db.listFolders).mockResolvedValue(folders);
  vi.mocked(db.listWorkspaceRequests).mockResolvedValue([]);
});

describe("collectionSettings draft actions", () => {
  it("opens on the overview, marks edits dirty and ignores edits without a draft", () => {
    const store = makeStore();
    store.dispatch(patchSettingsDraft({ description: "lost" }));
    store.dispatch(setSettingsSubTab("headers"));
    expect(selectSettingsDraft(store.getState())).toBeNull();

    store.dispatch({ type: "collectionSettings/openSettingsDraft", payload: { folderId: "a", name: "Alpha", settings: emptyFolderSettings(), tabId: "t" } });
    expect(selectSettingsDraft(store.getState())).toMatchObject({ dirty: false, activeSubTab: "overview" });
    store.dispatch(patchSettingsDraft({ description: "Docs" }));
    store.dispatch(setSettingsSubTab("headers"));
    expect(selectSettingsDraft(store.getState())).toMatchObject({ dirty: true, activeSubTab: "headers", settings: { description: "Docs", headers: [] } });

    store.dispatch(markSettingsSaved({ settings: { ...emptyFolderSettings(), description: "Saved" }, name: "" }));
    expect(selectSettingsDraft(store.getState())).toMatchObject({ dirty: false, name: "Alpha", settings: { description: "Saved" } });
    store.dispatch(closeSettingsDraft());
    expect(selectSettingsDraft(store.getState())).toBeNull();
  });

  it("does not mark another folder's draft with a late save's settings", () => {
    const store = makeStore();
    store.dispatch({ type: "collectionSettings/openSettingsDraft", payload: { folderId: "b", name: "Beta", settings: emptyFolderSettings(), tabId: "t", dirty: true } });
    store.dispatch(markSettingsSaved({ settings: { ...emptyFolderSettings(), description: "Alpha's" }, folderId: "a" }));
    expect(selectSettingsDraft(store.getState())).toMatchObject({ folderId: "b", dirty: true, settings: { description: "" } });
  });
});

describe("collectionSettings/open", () => {
  it("opens one settings tab and reuses it for the next folder", async () => {
    const store = makeStore();
    const first = await store.dispatch(openCollectionSettings("a")).unwrap();
    expect(first.blocked).toBe(false);
    expect(selectSettingsDraft(store.getState())?.settings.headers).toEqual([{ id: "h", key: "X-A", value: "1", enabled: true }]);

    const second = await store.dispatch(openCollectionSettings("b")).unwrap();
    expect(second).toEqual({ tabId: first.tabId, folderId: "b", blocked: false });
    expect(collectionTabs(store)).toEqual([expect.objectContaining({ id: first.tabId, title: "Beta", collectionFolderId: "b", unsaved: false })]);
    expect(store.getState().tabs.activeTabId).toBe(first.tabId);
  });

  it("brings a dirty draft of another folder forward and leaves the other folder unopened", async () => {
    const store = makeStore();
    const { tabId } = await store.dispatch(openCollectionSettings("a")).unwrap();
    store.dispatch(patchSettingsDraft({ description: "unsaved" }));
    store.dispatch({ type: "tabs/setActiveTab", payload: store.getState().tabs.tabs[0].id });

    const result = await store.dispatch(openCollectionSettings("b")).unwrap();
    expect(result).toEqual({ tabId, folderId: "a", blocked: true });
    expect(store.getState().tabs.activeTabId).toBe(tabId);
    expect(selectSettingsDraft(store.getState())).toMatchObject({ folderId: "a", dirty: true, settings: { description: "unsaved" } });
  });

  it("keeps a folder's dirty edits when it is opened again", async () => {
    const store = makeStore();
    await store.dispatch(openCollectionSettings("a")).unwrap();
    store.dispatch(patchSettingsDraft({ description: "unsaved" }));
    await store.dispatch(openCollectionSettings("a")).unwrap();
    expect(selectSettingsDraft(store.getState())).toMatchObject({ dirty: true, activeSubTab: "overview", settings: { description: "unsaved" } });
    expect(collectionTabs(store)[0].unsaved).toBe(true);
  });

  it("fails for a folder that is not in the tree and changes nothing", async () => {
    const store = makeStore();
    const before = store.getState();
    await expect(store.dispatch(openCollectionSettings("missing")).unwrap()).rejects.toBe("Folder not found");
    expect(store.getState()).toEqual(before);
  });
});

describe("collectionSettings/save", () => {
  it("fails without a draft", async () => {
    await expect(makeStore().dispatch(saveCollectionSettings()).unwrap()).rejects.toBe("No settings draft");
    expect(db.saveFolderSettings).not.toHaveBeenCalled();
  });

  it("writes the draft, reloads the tree and marks the draft and its tab saved from the stored row", async () => {
    const store = makeStore();
    const { tabId } = await store.dispatch(openCollectionSettings("a")).unwrap();
    store.dispatch(patchSettingsDraft({ description: "Docs", auth: { type: "inherit" } }));
    store.dispatch({ type: "tabs/updateTab", payload: { id: tabId, changes: { unsaved: true } } });
    const stored = folder("a", "Alpha renamed", { description: "Docs", auth_type: "none", auth_json: '{"type":"none"}' });
    vi.mocked(db.saveFolderSettings).mockResolvedValue(stored);

    const row = await store.dispatch(saveCollectionSettings()).unwrap();
    expect(row).toBe(stored);
    expect(vi.mocked(db.saveFolderSettings).mock.calls[0][0]).toBe("a");
    expect(db.listFolders).toHaveBeenCalled();
    expect(selectSettingsDraft(store.getState())).toMatchObject({ dirty: false, name: "Alpha renamed", settings: { description: "Docs", auth: { type: "none" } } });
    expect(collectionTabs(store)[0]).toMatchObject({ unsaved: false, title: "Alpha renamed" });
  });

  it("keeps the draft dirty when the row is gone", async () => {
    const store = makeStore();
    await store.dispatch(openCollectionSettings("a")).unwrap();
    store.dispatch(patchSettingsDraft({ description: "Docs" }));
    vi.mocked(db.saveFolderSettings).mockRejectedValue(new Error("Folder not found"));
    await expect(store.dispatch(saveCollectionSettings()).unwrap()).rejects.toBe("Folder not found");
    expect(selectSettingsDraft(store.getState())?.dirty).toBe(true);
  });
});

describe("renaming the folder of the open settings tab", () => {
  it("retitles the tab and the draft's heading, keeping its edits; another folder's rename leaves both alone", async () => {
    const store = makeStore();
    await store.dispatch(openCollectionSettings("b")).unwrap();
    store.dispatch(patchSettingsDraft({ description: "unsaved" }));
    vi.mocked(db.renameFolderRow).mockResolvedValue(undefined);

    await store.dispatch(renameFolder({ id: "a", name: "Parent renamed" })).unwrap();
    expect(collectionTabs(store)[0].title).toBe("Beta");
    await store.dispatch(renameFolder({ id: "b", name: "Invoices" })).unwrap();
    expect(collectionTabs(store)[0].title).toBe("Invoices");
    expect(selectSettingsDraft(store.getState())).toMatchObject({ name: "Invoices", dirty: true, settings: { description: "unsaved" } });
  });

  it("changes neither when the rename fails", async () => {
    const store = makeStore();
    await store.dispatch(openCollectionSettings("b")).unwrap();
    vi.mocked(db.renameFolderRow).mockRejectedValue(new Error("Folder not found"));
    await expect(store.dispatch(renameFolder({ id: "b", name: "Invoices" })).unwrap()).rejects.toThrow();
    expect(collectionTabs(store)[0].title).toBe("Beta");
    expect(selectSettingsDraft(store.getState())?.name).toBe("Beta");
  });
});
