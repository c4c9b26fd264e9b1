import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { deleteFolder, fetchCollections, moveFolder } from "../ui/foundation/collections";
import { clearHistory, ensureDefaultWorkspace, getDb, insertHistory, listHistory, DEFAULT_SETTINGS } from "../ui/foundation/db";
import { loadAppSettings, openRequest } from "../ui/foundation/store";
import { createAppStore } from "../ui/foundation/appStore";
import { startDataHost, type DataHost } from "./support/data-host";
import { launchBrowser } from "./support/browser.mjs";
import { bootPage } from "./support/page.mjs";

// Damaged rows written straight into the host's database, then read through
// the page's store: each must give the answer its operation promises and
// leave the rest of the page working.

let host: DataHost;

beforeAll(async () => {
  host = await startDataHost();
  await ensureDefaultWorkspace();
});

afterAll(async () => {
  await host?.stop();
});

function request(id: string, folder: string, changes: { headers_json?: string; body_type?: string; body_json?: string; tags_json?: string; scripts_json?: string } = {}) {
  const row = { headers_json: "[]", body_type: "none", body_json: "", tags_json: "[]", scripts_json: "{}", ...changes };
  return (
    "INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, scripts_json, tags_json, is_favorite, sort_order, created_at, updated_at) VALUES " +
    `('${id}', '${folder}', '${id}', 'GET', 'http://127.0.0.1:9/${id}', '${row.headers_json}', '[]', '${row.body_type}', '${row.body_json}', 'none', '{"type":"none"}', ` +
    `'${row.scripts_json}', '${row.tags_json}', 0, 1, 1, 1);`
  );
}

function folder(id: string, parent: string | null, headers = "[]") {
  return (
    "INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at, headers_json) VALUES " +
    `('${id}', 'default-workspace', ${parent === null ? "NULL" : `'${parent}'`}, '${id}', 1, 1, 1, '${headers}');`
  );
}

describe("damaged collections", () => {
  beforeAll(() => {
    host.sqlite(
      [
        "PRAGMA foreign_keys = OFF;",
        folder("home", null, "{not json"),
        // Two folders that are each other's parent, and one below them.
        folder("loop-a", "loop-b"),
        folder("loop-b", "loop-a"),
        folder("loop-c", "loop-a"),
        request("broken-headers", "home", { headers_json: "{not json" }),
        request("odd-body", "home", { body_type: "protobuf", body_json: "\\x08\\x96\\x01" }),
        request("odd-columns", "home", { tags_json: "{oops", scripts_json: "[1,2" }),
        request("in-loop", "loop-c"),
      ].join("\n"),
    );
  });

  it("lists every row, damaged ones too, so the sidebar still has them", async () => {
    const store = createAppStore();
    await store.dispatch(fetchCollections()).unwrap();
    const { folders, requests } = store.getState().collections;
    expect(folders.map((f) => f.id).sort()).toEqual(["home", "loop-a", "loop-b", "loop-c"]);
    expect(requests.map((r) => r.id).sort()).toEqual(["broken-headers", "in-loop", "odd-body", "odd-columns"]);
  });

  it("opening a request whose headers do not read fails with the column's name and leaves the tabs as they were", async () => {
    const store = createAppStore();
    await store.dispatch(fetchCollections()).unwrap();
    const tabsBefore = store.getState().tabs;
    const broken = store.getState().collections.requests.find((r) => r.id === "broken-headers")!;
    await expect(store.dispatch(openRequest({ savedRequest: broken })).unwrap()).rejects.toEqual(expect.stringContaining("headers_json"));
    expect(store.getState().tabs).toEqual(tabsBefore);

    // The other damaged rows open with what can be read of them.
    for (const id of ["odd-body", "odd-columns"]) {
      const record = store.getState().collections.requests.find((r) => r.id === id)!;
      const tabId = await store.dispatch(openRequest({ savedRequest: record })).unwrap();
      expect(store.getState().request.drafts[tabId]).toMatchObject({ id, name: id });
    }
    const drafts = Object.values(store.getState().request.drafts);
    expect(drafts.find((d) => d.id === "odd-body")).toMatchObject({ bodyType: "protobuf", body: "\\x08\\x96\\x01", formDataFields: [] });
    expect(drafts.find((d) => d.id === "odd-columns")).toMatchObject({ tags: [], scripts: { preRequest: "", postResponse: "", tests: "" } });
  });

  it("refuses to move a folder into its own cycle and deletes the cycle whole", async () => {
    const store = createAppStore();
    await store.dispatch(fetchCollections()).unwrap();
    const before = host.sqlite("SELECT id, parent_id, sort_order FROM collections ORDER BY id");
    await expect(store.dispatch(moveFolder({ id: "loop-a", newParentId: "loop-c" })).unwrap()).rejects.toBe("Cannot move a folder into its descendant");
    expect(host.sqlite("SELECT id, parent_id, sort_order FROM collections ORDER BY id")).toEqual(before);

    await store.dispatch(deleteFolder("loop-a")).unwrap();
    expect(host.sqlite("SELECT id FROM collections")).toEqual([{ id: "home" }]);
    expect(host.sqlite("SELECT id FROM requests WHERE id = 'in-loop'")).toEqual([]);
    expect(store.getState().collections.folders.map((f) => f.id)).toEqual(["home"]);
    expect(store.getState().collections.requests.map((r) => r.id)).not.toContain("in-loop");
  });
});

describe("a settings row that is not JSON", () => {
  it("keeps the defaults, counts the settings as loaded and logs why", async () => {
    host.sqlite(`UPDATE settings SET value_json = '{"theme":' WHERE key = 'app';`);
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    try {
      const store = createAppStore();
      await store.dispatch(loadAppSettings());
      const { loaded, ...settings } = store.getState().settings;
      expect(loaded).toBe(true);
      expect(settings).toEqual(DEFAULT_SETTINGS);
      expect(log).toHaveBeenCalledWith(expect.stringMatching(/^\[korvane\] /));
    } finally {
      log.mockRestore();
    }
  });
});

describe("a history table from before workspaces", () => {
  it("lists, adds and clears entries without the workspace column", async () => {
    const db = await getDb();
    await db.execute("DROP INDEX idx_history_workspace");
    await db.execute("ALTER TABLE history DROP COLUMN workspace_id");
    try {
      const first = await insertHistory({
        request_id: null,
        method: "GET",
        url: "http://127.0.0.1:9/old",
        status_code: 200,
        duration_ms: 3,
        response_size: 10,
        request_snapshot_json: "{}",
        response_snapshot_json: "{}",
      }, "ws-a");
      expect(first.workspace_id).toBe("ws-a");
      const listed = await listHistory("ws-b");
      expect(listed.map((entry) => entry.id)).toEqual([first.id]);
      expect(listed[0]).not.toHaveProperty("workspace_id");
      await clearHistory("ws-b");
      expect(host.sqlite("SELECT COUNT(*) AS n FROM history")).toEqual([{ n: 0 }]);
    } finally {
      await db.execute("ALTER TABLE history ADD COLUMN workspace_id TEXT NOT NULL DEFAULT 'default-workspace'");
      await db.execute("CREATE INDEX IF NOT EXISTS idx_history_workspace ON history(workspace_id)");
    }
  });
});

describe("the page on a damaged database", () => {
  it("boots to its main layout and logs why the settings were not read", { timeout: 90_000 }, async () => {
    host.sqlite(
      [
        "PRAGMA foreign_keys = OFF;",
        `UPDATE settings SET value_json = 'not json' WHERE key = 'app';`,
        folder("page-loop-a", "page-loop-b", "{"),
        folder("page-loop-b", "page-loop-a"),
        folder("page-home", null),
        request("page-broken", "page-home", { headers_json: "[{", body_type: "mystery", tags_json: "7" }),
      ].join("\n"),
    );
    const browser = await launchBrowser();
    try {
      const page = await browser.context.newPage();
      const logged: string[] = [];
      const errors: string[] = [];
      page.on("console", (message) => logged.push(message.text()));
      page.on("pageerror", (error) => errors.push(error.message));
      await bootPage(page, host, { timeout: 30_000 });
      await expect(page.locator("#root > .app-shell-enter.h-full").count()).resolves.toBe(1);
      expect((await page.locator("#root").innerText()).trim()).not.toBe("");
      expect(errors).toEqual([]);
      expect(logged.some((text) => text.startsWith("[korvane]") && /settings/i.test(text))).toBe(true);
    } finally {
      await browser.close();
    }
  });
});
