import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import {
  createFolderRow,
  deleteFolderRow,
  duplicateRequestRow,
  ensureDefaultWorkspace,
  getDb,
  importCollectionGraph,
  listChildFolders,
  listDescendantFolderIds,
  listFolderRequests,
  listFolders,
  listWorkspaceRequests,
  moveFolderRow,
  moveRequestRow,
  saveFolderSettings,
  saveRequestRow,
} from "../ui/foundation/db";
import { createRequestDraft, type CollectionGraph } from "../ui/foundation/model";
import { startDataHost, type DataHost } from "./support/data-host";

let host: DataHost;

beforeAll(async () => {
  host = await startDataHost();
  await ensureDefaultWorkspace();
  const db = await getDb();
  await db.execute("INSERT INTO workspaces (id, name, created_at) VALUES (?, ?, ?)", ["other", "Other", Date.now()]);
});

afterAll(async () => {
  await host?.stop();
});

beforeEach(async () => {
  const db = await getDb();
  await db.execute("DELETE FROM environments");
  await db.execute("DELETE FROM requests");
  await db.execute("DELETE FROM collections");
});

const snapshot = () => ({
  folders: host.sqlite("SELECT * FROM collections ORDER BY id"),
  requests: host.sqlite("SELECT * FROM requests ORDER BY id"),
});

async function saveRequest(name: string, folderId: string | null) {
  return saveRequestRow({ ...createRequestDraft(name), url: `http://127.0.0.1/${name}` }, folderId);
}

describe("moving folders", () => {
  it.each([
    ["into itself", (ids: Record<string, string>) => ids.root, "Cannot move a folder into itself"],
    ["into its child", (ids: Record<string, string>) => ids.child, "Cannot move a folder into its descendant"],
    ["into a grandchild", (ids: Record<string, string>) => ids.grandchild, "Cannot move a folder into its descendant"],
  ])("refuses a move %s and writes nothing", async (_, target, message) => {
    const root = await createFolderRow("Root");
    const child = await createFolderRow("Child", root.id);
    const grandchild = await createFolderRow("Grandchild", child.id);
    const ids = { root: root.id, child: child.id, grandchild: grandchild.id };
    const before = snapshot();
    await expect(moveFolderRow(root.id, target(ids), null)).rejects.toThrow(message);
    expect(snapshot()).toEqual(before);
  });

  it("fails for a folder that does not exist", async () => {
    await expect(moveFolderRow("missing", null, null)).rejects.toThrow("Folder not found");
  });

  it("renumbers the target's children and leaves the old siblings' numbers", async () => {
    const source = await createFolderRow("Source");
    const target = await createFolderRow("Target");
    const moved = await createFolderRow("Moved", source.id);
    const stays = await createFolderRow("Stays", source.id);
    const first = await createFolderRow("First", target.id);
    const second = await createFolderRow("Second", target.id);

    const order = await moveFolderRow(moved.id, target.id, second.id);
    expect(order).toEqual([
      { id: first.id, parent_id: target.id, sort_order: 1000 },
      { id: moved.id, parent_id: target.id, sort_order: 2000 },
      { id: second.id, parent_id: target.id, sort_order: 3000 },
    ]);
    expect(host.sqlite(`SELECT id, parent_id, sort_order FROM collections WHERE parent_id = '${target.id}' ORDER BY sort_order`)).toEqual(order);
    expect(host.sqlite(`SELECT sort_order FROM collections WHERE id = '${stays.id}'`)).toEqual([{ sort_order: stays.sort_order }]);

    // A sibling that is not in the target list puts the folder last.
    const last = await moveFolderRow(first.id, target.id, "not-a-sibling");
    expect(last.map((entry) => entry.id)).toEqual([moved.id, second.id, first.id]);
  });

  it("keeps siblings of equal number in the order they are listed in", async () => {
    const parent = await createFolderRow("Parent");
    // Equal sort_order, told apart by created_at, and then by the order they were stored in.
    host.sqlite(`INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES
      ('t-late', 'default-workspace', '${parent.id}', 'Late', 5, 9, 1), ('t-b', 'default-workspace', '${parent.id}', 'B', 5, 2, 1),
      ('t-a', 'default-workspace', '${parent.id}', 'A', 5, 2, 1), ('t-first', 'default-workspace', '${parent.id}', 'First', 1, 7, 1),
      ('t-moved', 'default-workspace', NULL, 'Moved', 5, 2, 1)`);
    const listed = (await listChildFolders(parent.id)).map((folder) => folder.id);
    expect(listed).toEqual(["t-first", "t-b", "t-a", "t-late"]);
    const order = await moveFolderRow("t-moved", parent.id, "t-a");
    expect(order.map((entry) => entry.id)).toEqual(expectedOrder([...listed, "t-moved"], "t-moved", "t-a"));
    expect((await listChildFolders(parent.id)).map((folder) => folder.id)).toEqual(order.map((entry) => entry.id));
  });

  it("reorders collections within their own workspace only", async () => {
    const a = await createFolderRow("A");
    const b = await createFolderRow("B");
    const elsewhere = await createFolderRow("Elsewhere", null, "other");
    const order = await moveFolderRow(b.id, null, a.id);
    expect(order.map((entry) => [entry.id, entry.sort_order])).toEqual([
      [b.id, 1000],
      [a.id, 2000],
    ]);
    expect(host.sqlite(`SELECT sort_order, workspace_id FROM collections WHERE id = '${elsewhere.id}'`)).toEqual([
      { sort_order: elsewhere.sort_order, workspace_id: "other" },
    ]);
    expect((await listChildFolders(null)).map((f) => f.id).sort()).toEqual([a.id, b.id, elsewhere.id].sort());
  });

  it("lists descendants depth first and ends on a cycle", async () => {
    const root = await createFolderRow("Root");
    const a = await createFolderRow("A", root.id);
    const a1 = await createFolderRow("A1", a.id);
    const b = await createFolderRow("B", root.id);
    const descendants = await listDescendantFolderIds(root.id);
    expect(descendants).toHaveLength(3);
    expect(descendants.indexOf(a1.id)).toBe(descendants.indexOf(a.id) + 1);
    expect(descendants).toContain(b.id);

    const db = await getDb();
    await db.execute("UPDATE collections SET parent_id = ? WHERE id = ?", [a1.id, root.id]);
    expect((await listDescendantFolderIds(root.id)).sort()).toEqual([a.id, a1.id, b.id].sort());
    await expect(moveFolderRow(root.id, a1.id, null)).rejects.toThrow("Cannot move a folder into its descendant");
    await deleteFolderRow(root.id);
    expect(host.sqlite("SELECT id FROM collections")).toEqual([]);
  });
});

describe("requests", () => {
  it("moves a request before the first sibling and renumbers the others", async () => {
    const folder = await createFolderRow("F");
    const first = await saveRequest("first", folder.id);
    const second = await saveRequest("second", folder.id);
    const loose = await saveRequest("loose", null);
    const order = await moveRequestRow(loose.id, folder.id, first.id);
    expect(order).toEqual([
      { id: loose.id, collection_id: folder.id, sort_order: 1000 },
      { id: first.id, collection_id: folder.id, sort_order: 2000 },
      { id: second.id, collection_id: folder.id, sort_order: 3000 },
    ]);
    expect((await listFolderRequests(folder.id)).map((r) => r.id)).toEqual([loose.id, first.id, second.id]);
    await expect(moveRequestRow("missing", folder.id, null)).rejects.toThrow("Request not found");
  });

  it("duplicates a request as a copy after its siblings in the same folder", async () => {
    const folder = await createFolderRow("F");
    const login = await saveRequest("Login", folder.id);
    await saveRequest("Other", folder.id);
    const copy = await duplicateRequestRow(login.id);
    expect(copy).toMatchObject({ name: "Login (Copy)", collection_id: folder.id, url: login.url });
    expect(copy.id).not.toBe(login.id);
    expect((await listFolderRequests(folder.id)).at(-1)?.id).toBe(copy.id);
    await expect(duplicateRequestRow("missing")).rejects.toThrow("Request not found");
  });

  it("updates a saved draft in place, keeping its order and creation time", async () => {
    const folder = await createFolderRow("F");
    const draft = { ...createRequestDraft("Draft"), tags: ["a"] };
    const saved = await saveRequestRow(draft, folder.id);
    const again = await saveRequestRow({ ...draft, name: "Renamed", method: "POST" }, folder.id);
    expect(again).toMatchObject({ id: draft.id, name: "Renamed", method: "POST", sort_order: saved.sort_order, created_at: saved.created_at, tags_json: '["a"]' });
    expect(host.sqlite("SELECT COUNT(*) AS n FROM requests")).toEqual([{ n: 1 }]);
  });

  it("lists only the requests held by the workspace's folders", async () => {
    const mine = await createFolderRow("Mine");
    const theirs = await createFolderRow("Theirs", null, "other");
    const inMine = await saveRequest("in-mine", mine.id);
    await saveRequest("in-theirs", theirs.id);
    await saveRequest("loose", null);
    expect((await listWorkspaceRequests()).map((r) => r.id)).toEqual([inMine.id]);
  });
});

const SIBLINGS = 2000;

/** `count` folders (or requests) named s-0… under `parent`, numbered in that order. */
function seedSiblings(kind: "folders" | "requests", parent: string, count: number, prefix: string) {
  const rows = `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${count - 1})`;
  host.sqlite(
    kind === "folders"
      ? `${rows} INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) SELECT '${prefix}' || i, 'default-workspace', '${parent}', 'F' || i, i, 1, 1 FROM n`
      : `${rows} INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, is_favorite, sort_order, created_at, updated_at) SELECT '${prefix}' || i, '${parent}', 'R' || i, 'GET', 'http://127.0.0.1/', '[]', '[]', 'none', '', 'none', '{"type":"none"}', 0, i, 1, 1 FROM n`,
  );
  return Array.from({ length: count }, (_, index) => `${prefix}${index}`);
}

/** The order a move must give: `moved` taken out of `order` and put before `before` (last when absent). */
function expectedOrder(order: string[], moved: string, before: string | null) {
  const list = order.filter((id) => id !== moved);
  const at = before === null ? -1 : list.indexOf(before);
  list.splice(at === -1 ? list.length : at, 0, moved);
  return list;
}

describe(`moving among ${SIBLINGS} siblings`, () => {
  const cases = [
    ["the last before the first", (ids: string[]) => ({ moved: ids[SIBLINGS - 1], before: ids[0], across: false })],
    ["the first to the end", (ids: string[]) => ({ moved: ids[0], before: null, across: false })],
    ["one in the middle down", (ids: string[]) => ({ moved: ids[10], before: ids[1500], across: false })],
    ["one from another folder into the middle", (ids: string[]) => ({ moved: "stranger", before: ids[700], across: true })],
  ] as const;

  it.each(cases)("folders: %s, in one host call", async (_, pick) => {
    await createFolderRow("Parent").then((parent) => host.sqlite(`UPDATE collections SET id = 'parent' WHERE id = '${parent.id}'`));
    await createFolderRow("Elsewhere").then((other) => host.sqlite(`UPDATE collections SET id = 'elsewhere' WHERE id = '${other.id}'`));
    const ids = seedSiblings("folders", "parent", SIBLINGS, "s-");
    const strays = seedSiblings("folders", "elsewhere", 3, "e-");
    host.sqlite("INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES ('stranger', 'default-workspace', 'elsewhere', 'Stranger', 5, 1, 1)");
    const { moved, before, across } = pick(ids);
    const want = expectedOrder(across ? [...ids, moved] : ids, moved, before);

    const stop = host.recordCalls();
    const order = await moveFolderRow(moved, "parent", before);
    // However many siblings: one host call, the statement that moves and numbers them.
    expect(stop().map((call) => call.cmd)).toEqual(["plugin:sql|select"]);

    expect(order).toEqual(want.map((id, index) => ({ id, parent_id: "parent", sort_order: (index + 1) * 1000 })));
    const stored = host.sqlite("SELECT id, parent_id, sort_order, updated_at FROM collections WHERE parent_id = 'parent' ORDER BY sort_order");
    expect(stored.map(({ id, parent_id, sort_order }) => ({ id, parent_id, sort_order }))).toEqual(order);
    expect(new Set(stored.map((row) => row.updated_at)).size).toBe(1);
    expect((await listChildFolders("parent")).map((folder) => folder.id)).toEqual(want);
    // The old siblings of a folder moved across keep their numbers.
    expect(host.sqlite("SELECT id, sort_order, updated_at FROM collections WHERE parent_id = 'elsewhere' AND id != 'stranger' ORDER BY sort_order")).toEqual(
      strays.map((id, index) => ({ id, sort_order: index, updated_at: 1 })),
    );
  });

  it.each(cases)("requests: %s, in one host call", async (_, pick) => {
    const folder = await createFolderRow("Folder");
    const other = await createFolderRow("Other");
    const ids = seedSiblings("requests", folder.id, SIBLINGS, "r-");
    seedSiblings("requests", other.id, 1, "stranger-").forEach((id) => host.sqlite(`UPDATE requests SET id = 'stranger' WHERE id = '${id}'`));
    const { moved, before, across } = pick(ids);
    const want = expectedOrder(across ? [...ids, moved] : ids, moved, before);

    const stop = host.recordCalls();
    const order = await moveRequestRow(moved, folder.id, before);
    // However many siblings: one host call, the statement that moves and numbers them.
    expect(stop().map((call) => call.cmd)).toEqual(["plugin:sql|select"]);

    expect(order).toEqual(want.map((id, index) => ({ id, collection_id: folder.id, sort_order: (index + 1) * 1000 })));
    expect((await listFolderRequests(folder.id)).map((request) => [request.id, request.sort_order])).toEqual(order.map((entry) => [entry.id, entry.sort_order]));
    expect(host.sqlite(`SELECT id FROM requests WHERE collection_id = '${other.id}'`)).toEqual(across ? [] : [{ id: "stranger" }]);
  });
});

describe("deleting and importing", () => {
  it("removes a collection's subtree, its requests and its environments", async () => {
    const collection = await createFolderRow("C");
    const sub = await createFolderRow("Sub", collection.id);
    const subsub = await createFolderRow("SubSub", sub.id);
    const keep = await createFolderRow("Keep");
    await saveRequest("top", collection.id);
    await saveRequest("deep", subsub.id);
    const kept = await saveRequest("kept", keep.id);
    const db = await getDb();
    const now = Date.now();
    await db.execute("INSERT INTO environments (id, workspace_id, collection_id, name, variables_json, sort_order, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)", [
      "env-c", "default-workspace", collection.id, "Env", "[]", now, now, now,
    ]);

    await deleteFolderRow(collection.id);
    expect(host.sqlite("SELECT id FROM collections")).toEqual([{ id: keep.id }]);
    expect(host.sqlite("SELECT id FROM requests")).toEqual([{ id: kept.id }]);
    expect(host.sqlite("SELECT id FROM environments")).toEqual([]);
  });

  const graph = (rootId: string): CollectionGraph => ({
    rootFolder: { id: rootId, parent_id: null, name: "Imported", sort_order: 1 },
    folders: [{ id: `${rootId}-sub`, parent_id: rootId, name: "Sub", sort_order: 2 }],
    requests: [{ collection_id: `${rootId}-sub`, sort_order: 0, draft: { ...createRequestDraft("Imported request"), url: "http://127.0.0.1/x" } }],
    variables: [{ id: "v", key: "base", value: "http://127.0.0.1", enabled: true }],
  });

  it("writes a graph with its folders, requests and an environment of its variables", async () => {
    const imported = await importCollectionGraph(graph("g1"));
    expect(imported.folders.map((f) => [f.id, f.workspace_id])).toEqual([
      ["g1", "default-workspace"],
      ["g1-sub", "default-workspace"],
    ]);
    expect(imported.requests).toHaveLength(1);
    expect(host.sqlite("SELECT collection_id, name, variables_json FROM environments")).toEqual([
      { collection_id: "g1", name: "Imported Variables", variables_json: JSON.stringify(graph("g1").variables) },
    ]);
    expect((await listFolders()).map((f) => f.id).sort()).toEqual(["g1", "g1-sub"]);
  });

  it("stores the folders' settings, and merges a second import's variables into the collection's environment", async () => {
    const settings = { auth_type: "bearer", auth_json: JSON.stringify({ type: "bearer", bearer: { token: "t" } }), scripts_json: JSON.stringify({ preRequest: "a()", postResponse: "", tests: "" }) };
    const first = graph("g3");
    first.rootFolder = { ...first.rootFolder, ...settings };
    first.folders[0] = { ...first.folders[0], variables_json: '[{"id":"f","key":"k","value":"v","enabled":true}]' };
    const made = await importCollectionGraph(first);
    expect(made.environments).toMatchObject([{ collection_id: "g3", name: "Imported Variables", variables: first.variables }]);
    expect(host.sqlite("SELECT id, auth_type, auth_json, scripts_json, variables_json FROM collections WHERE id LIKE 'g3%' ORDER BY id")).toEqual([
      { id: "g3", ...settings, variables_json: "[]" },
      { id: "g3-sub", auth_type: "none", auth_json: '{"type":"none"}', scripts_json: '{"preRequest":"","postResponse":"","tests":""}', variables_json: first.folders[0].variables_json },
    ]);
    const more: CollectionGraph = {
      rootFolder: first.rootFolder,
      folders: [{ id: "g3-more", parent_id: "g3", name: "More", sort_order: 3 }],
      requests: [],
      variables: [
        { id: "v2", key: "base", value: "http://127.0.0.2", enabled: true },
        { id: "v3", key: "token", value: "x", enabled: true },
      ],
    };
    const merged = await importCollectionGraph(more, { skipRootCreation: true });
    expect(merged.environments?.map((environment) => environment.id)).toEqual(made.environments?.map((environment) => environment.id));
    expect(merged.collectionEnvironmentIds).toEqual(made.environments?.map((environment) => environment.id));
    expect(JSON.parse(String(host.sqlite("SELECT variables_json FROM environments WHERE collection_id = 'g3'")[0].variables_json))).toEqual([
      { id: "v", key: "base", value: "http://127.0.0.2", enabled: true },
      { id: "v3", key: "token", value: "x", enabled: true },
    ]);
  });

  it("leaves nothing of a failed import behind, and the replaced folder in place", async () => {
    await importCollectionGraph(graph("g2"));
    const before = { ...snapshot(), environments: host.sqlite("SELECT * FROM environments ORDER BY id") };
    // Replaces g2 (deleting it first), then fails on a folder id given twice.
    const failing = importCollectionGraph(
      {
        rootFolder: { id: "g2", parent_id: null, name: "Again", sort_order: 1 },
        folders: [
          { id: "g2-new", parent_id: "g2", name: "New", sort_order: 1 },
          { id: "g2-new", parent_id: "g2", name: "Twice", sort_order: 2 },
        ],
        requests: [],
      },
      { replaceFolderId: "g2" },
    );
    // Sent while the import's transaction is open: it must neither land inside it nor be rolled back with it.
    await host.answered('"query":"BEGIN"');
    const concurrent = createFolderRow("Concurrent");
    await expect(failing).rejects.toThrow(/UNIQUE|constraint/i);
    const made = await concurrent;
    const after = { ...snapshot(), environments: host.sqlite("SELECT * FROM environments ORDER BY id") };
    expect(after.folders.filter((f) => f.id !== made.id)).toEqual(before.folders);
    expect(after.folders.some((f) => f.id === made.id)).toBe(true);
    expect(after.requests).toEqual(before.requests);
    expect(after.environments).toEqual(before.environments);
  });
});

describe("folder settings", () => {
  it("stores an inherited auth as none and fails for a missing folder", async () => {
    const folder = await createFolderRow("F");
    const row = await saveFolderSettings(folder.id, { description: "docs", auth: { type: "inherit" }, presets: { baseUrl: "http://127.0.0.1" } });
    expect(row).toMatchObject({
      description: "docs",
      auth_type: "none",
      auth_json: '{"type":"none"}',
      headers_json: "[]",
      scripts_json: '{"preRequest":"","postResponse":"","tests":""}',
      presets_json: '{"baseUrl":"http://127.0.0.1"}',
    });
    await expect(saveFolderSettings("missing", {})).rejects.toThrow("Folder not found");
  });
});

describe("older schemas", () => {
  it("saves a request without the tags column when the table lacks it", async () => {
    const db = await getDb();
    await db.execute("ALTER TABLE requests DROP COLUMN tags_json");
    try {
      const folder = await createFolderRow("F");
      const draft = { ...createRequestDraft("Untagged"), tags: ["lost"] };
      await saveRequestRow(draft, folder.id);
      const saved = await saveRequestRow({ ...draft, url: "http://127.0.0.1/again" }, folder.id);
      expect(saved).toMatchObject({ id: draft.id, url: "http://127.0.0.1/again" });
      expect(saved).not.toHaveProperty("tags_json");
    } finally {
      await db.execute("ALTER TABLE requests ADD COLUMN tags_json TEXT NOT NULL DEFAULT '[]'");
    }
  });
});
