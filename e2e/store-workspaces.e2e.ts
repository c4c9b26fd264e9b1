import { readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { sqliteShell } from "./support/database.mjs";
import { startServeHost, type ServeHost } from "./support/host.mjs";
import { MemoryStorage, pointPageAt } from "./support/node-page.mjs";

// The store's workspace operations run here in Node against the real host:
// the page's modules reach `korvane --serve` through its test transport, and
// what they stored is read back from korvane.db with sqlite3.

let host: ServeHost;
let page: {
  store: typeof import("../ui/foundation/appStore");
  // The workspace records and their operations, which rebind the project folder.
  workspaces: typeof import("../ui/foundation/workspaces") & typeof import("../ui/projects/binding");
  collections: typeof import("../ui/foundation/collections") & typeof import("../ui/projects/sync");
  db: typeof import("../ui/foundation/db");
};

beforeAll(async () => {
  host = await startServeHost();
  pointPageAt(host);
  Object.assign(globalThis, { localStorage: new MemoryStorage() });
  page = {
    store: await import("../ui/foundation/appStore"),
    workspaces: { ...(await import("../ui/foundation/workspaces")), ...(await import("../ui/projects/binding")) },
    collections: { ...(await import("../ui/foundation/collections")), ...(await import("../ui/projects/sync")) },
    db: await import("../ui/foundation/db"),
  };
  await page.db.ensureDefaultWorkspace();
});

afterAll(async () => {
  await host?.stop();
});

beforeEach(() => {
  page.workspaces.resetWorkspaceSessionsForTests();
  localStorage.clear();
});

function databaseFile(): string {
  const found: string[] = [];
  const walk = (folder: string) => {
    for (const name of readdirSync(folder)) {
      const path = join(folder, name);
      if (statSync(path).isDirectory()) walk(path);
      else if (name === "korvane.db") found.push(path);
    }
  };
  walk(host.home);
  expect(found).toHaveLength(1);
  return found[0];
}

function sql(query: string): string {
  return sqliteShell(databaseFile(), query).trim();
}

async function bootedStore() {
  const store = page.store.createAppStore();
  await store.dispatch(page.workspaces.bootstrapWorkspaces()).unwrap();
  return store;
}

describe("workspaces against the real host", () => {
  it("switching away and back restores the tabs and unsaved drafts, and each workspace keeps its collections", async () => {
    const store = await bootedStore();
    const { dispatch } = store;
    const mine = await dispatch(page.collections.createCollection("Personal API")).unwrap();
    expect(store.getState().collections.selectedFolderId).toBe(mine.id);
    dispatch({ type: "tabs/addTab", payload: { id: "orders-tab", title: "Orders" } });
    dispatch({ type: "request/initDraft", payload: { tabId: "orders-tab" } });
    dispatch({ type: "request/updateDraft", payload: { tabId: "orders-tab", changes: { url: "http://127.0.0.1:9/orders", name: "Orders" } } });
    dispatch({ type: "tabs/updateTab", payload: { id: "orders-tab", changes: { unsaved: true } } });
    const before = store.getState();

    const team = await dispatch(page.workspaces.createWorkspace("Team  ")).unwrap();
    expect(team.name).toBe("Team");
    let state = store.getState();
    expect(state.workspaces.activeWorkspaceId).toBe(team.id);
    expect(state.tabs.tabs.map((tab) => tab.title)).toEqual(["Untitled Request"]);
    expect(state.collections.folders).toEqual([]);
    await dispatch(page.collections.createCollection("Team API")).unwrap();

    await dispatch(page.workspaces.switchWorkspace("default-workspace")).unwrap();
    state = store.getState();
    expect(state.tabs).toEqual(before.tabs);
    expect(state.request.drafts).toEqual(before.request.drafts);
    expect(state.collections.folders.map((folder) => folder.name)).toEqual(["Personal API"]);
    expect(state.collections.selectedFolderId).toBe(mine.id);
    expect(localStorage.getItem("korvane.activeWorkspaceId")).toBe("default-workspace");

    expect(sql(`SELECT name FROM collections WHERE workspace_id = '${team.id}'`)).toBe("Team API");
  });

  it("a window opened for a workspace shows it whatever the remembered one, and an unknown one falls back to the remembered", async () => {
    const setup = await bootedStore();
    const chosen = await setup.dispatch(page.workspaces.createWorkspace("Chosen")).unwrap();
    const remembered = await setup.dispatch(page.workspaces.createWorkspace("Remembered")).unwrap();
    const address = globalThis.location.search;
    try {
      localStorage.setItem("korvane.activeWorkspaceId", remembered.id);
      Object.assign(globalThis.location, { search: `${address}&workspaceId=${chosen.id}` });
      expect((await bootedStore()).getState().workspaces.activeWorkspaceId).toBe(chosen.id);
      expect(localStorage.getItem("korvane.activeWorkspaceId")).toBe(chosen.id);

      localStorage.setItem("korvane.activeWorkspaceId", remembered.id);
      Object.assign(globalThis.location, { search: `${address}&workspaceId=no-such-workspace` });
      expect((await bootedStore()).getState().workspaces.activeWorkspaceId).toBe(remembered.id);
    } finally {
      Object.assign(globalThis.location, { search: address });
    }
  });

  it("keeps the name rules: blank, a clash in other letter case, and renaming to its own name", async () => {
    const store = await bootedStore();
    const { dispatch } = store;
    const ops = await dispatch(page.workspaces.createWorkspace("Ops")).unwrap();

    await expect(dispatch(page.workspaces.createWorkspace("   ")).unwrap()).rejects.toBe("Workspace name is required");
    await expect(dispatch(page.workspaces.createWorkspace(" OPS ")).unwrap()).rejects.toBe('Workspace "OPS" already exists');
    await expect(dispatch(page.workspaces.renameWorkspace({ id: "default-workspace", name: "ops" })).unwrap()).rejects.toBe('Workspace "ops" already exists');
    await expect(dispatch(page.workspaces.renameWorkspace({ id: "missing", name: "Other" })).unwrap()).rejects.toBe("Workspace not found");
    const renamed = await dispatch(page.workspaces.renameWorkspace({ id: ops.id, name: "OPS" })).unwrap();
    expect(renamed).toEqual({ ...ops, name: "OPS" });
    expect(sql(`SELECT name FROM workspaces WHERE id = '${ops.id}'`)).toBe("OPS");
  });

  it("deleting the active workspace removes all of its rows in one go and falls back to the first workspace", async () => {
    const store = await bootedStore();
    const { dispatch } = store;
    const doomed = await dispatch(page.workspaces.createWorkspace("Doomed")).unwrap();
    const collection = await dispatch(page.collections.createCollection("Shop")).unwrap();
    await dispatch(page.collections.createFolder({ name: "Auth", parentId: collection.id })).unwrap();
    await dispatch(page.collections.saveRequestToDb({ request: { ...store.getState().request.drafts[store.getState().tabs.activeTabId!], name: "Login" }, collectionId: collection.id })).unwrap();
    expect(await page.workspaces.countWorkspaceContents(doomed.id)).toEqual({ collections: 2, environments: 0 });

    await dispatch(page.workspaces.deleteWorkspace(doomed.id)).unwrap();

    const state = store.getState();
    expect(state.workspaces.activeWorkspaceId).toBe(state.workspaces.workspaces[0].id);
    expect(state.workspaces.workspaces.map((workspace) => workspace.id)).not.toContain(doomed.id);
    expect(sql(`SELECT COUNT(*) FROM workspaces WHERE id = '${doomed.id}'`)).toBe("0");
    expect(sql(`SELECT COUNT(*) FROM collections WHERE workspace_id = '${doomed.id}'`)).toBe("0");
    expect(sql(`SELECT COUNT(*) FROM requests WHERE collection_id = '${collection.id}'`)).toBe("0");
  });

  it("a deletion that fails part-way leaves the workspace and all of its rows in place", async () => {
    const store = await bootedStore();
    const { dispatch } = store;
    const kept = await dispatch(page.workspaces.createWorkspace("Kept")).unwrap();
    const collection = await dispatch(page.collections.createCollection("Billing")).unwrap();
    await dispatch(page.collections.saveRequestToDb({ request: { ...store.getState().request.drafts[store.getState().tabs.activeTabId!], name: "Invoice" }, collectionId: collection.id })).unwrap();
    // The last statement of a deletion is refused, after the others ran.
    sql(`CREATE TRIGGER refuse_kept BEFORE DELETE ON workspaces WHEN old.id = '${kept.id}' BEGIN SELECT RAISE(ABORT, 'refused by test'); END;`);
    try {
      await expect(dispatch(page.workspaces.deleteWorkspace(kept.id)).unwrap()).rejects.toEqual(expect.stringContaining("refused by test"));
    } finally {
      sql("DROP TRIGGER refuse_kept;");
    }
    expect(store.getState().workspaces.workspaces.map((workspace) => workspace.id)).toContain(kept.id);
    expect(sql(`SELECT COUNT(*) FROM collections WHERE workspace_id = '${kept.id}'`)).toBe("1");
    expect(sql(`SELECT name FROM requests WHERE collection_id = '${collection.id}'`)).toBe("Invoice");
  });

  it("never deletes the last workspace, and brings Personal back after the default one was deleted", async () => {
    const store = await bootedStore();
    const { dispatch } = store;
    for (const workspace of store.getState().workspaces.workspaces.filter((candidate) => candidate.id !== "default-workspace")) {
      await dispatch(page.workspaces.deleteWorkspace(workspace.id)).unwrap();
    }
    await expect(dispatch(page.workspaces.deleteWorkspace("default-workspace")).unwrap()).rejects.toBe("Cannot delete the last workspace");

    const spare = await dispatch(page.workspaces.createWorkspace("Spare")).unwrap();
    await dispatch(page.workspaces.deleteWorkspace("default-workspace")).unwrap();
    expect(store.getState().workspaces.activeWorkspaceId).toBe(spare.id);

    const listed = await page.workspaces.listWorkspaces();
    expect(listed.map((workspace) => [workspace.id, workspace.name])).toEqual([
      [spare.id, "Spare"],
      ["default-workspace", "Personal"],
    ]);
  });
});
