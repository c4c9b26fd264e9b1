import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ensureDefaultWorkspace, getDb, loadSettings, saveSettings, DEFAULT_SETTINGS } from "../ui/foundation/db";
import { startDataHost, type DataHost } from "./support/data-host";

let host: DataHost;

beforeAll(async () => {
  host = await startDataHost();
});

afterAll(async () => {
  await host?.stop();
});

const SEEDED_SETTINGS =
  '{"theme":"system","ignoreSsl":false,"timeoutMs":30000,"sidebarCollapsed":false,"workspaceLayout":"vertical","activeGlobalEnvironmentId":null,"activeCollectionEnvironmentIds":{}}';

describe("first start", () => {
  it("seeds the Personal workspace and the settings row once", async () => {
    const before = Date.now();
    await ensureDefaultWorkspace();
    const workspaces = host.sqlite("SELECT * FROM workspaces");
    expect(workspaces).toEqual([{ id: "default-workspace", name: "Personal", created_at: expect.any(Number) }]);
    expect(workspaces[0].created_at as number).toBeGreaterThanOrEqual(before);
    expect(host.sqlite("SELECT * FROM settings")).toEqual([{ key: "app", value_json: SEEDED_SETTINGS }]);

    await ensureDefaultWorkspace();
    expect(host.sqlite("SELECT * FROM workspaces")).toEqual(workspaces);
    expect(host.sqlite("SELECT * FROM settings")).toEqual([{ key: "app", value_json: SEEDED_SETTINGS }]);
  });

  it("still seeds the workspace when a settings row is left from before", async () => {
    const db = await getDb();
    await db.execute("DELETE FROM workspaces");
    await db.execute("UPDATE settings SET value_json = ? WHERE key = ?", ['{"theme":"dark"}', "app"]);
    await ensureDefaultWorkspace();
    expect(host.sqlite("SELECT id, name FROM workspaces")).toEqual([{ id: "default-workspace", name: "Personal" }]);
    expect(host.sqlite("SELECT value_json FROM settings")).toEqual([{ value_json: '{"theme":"dark"}' }]);
  });
});

describe("settings", () => {
  it.each<[string, object]>([
    ['{"theme":"dark"}', { ...DEFAULT_SETTINGS, theme: "dark" }],
    ['{"timeoutMs":0,"extra":1}', { ...DEFAULT_SETTINGS, timeoutMs: 30000, extra: 1 }],
    ['{"timeoutMs":-5}', { ...DEFAULT_SETTINGS, timeoutMs: 30000 }],
    ['{"timeoutMs":1500}', { ...DEFAULT_SETTINGS, timeoutMs: 1500 }],
  ])("reads the stored document %s over the defaults", async (stored, expected) => {
    const db = await getDb();
    await db.execute("UPDATE settings SET value_json = ? WHERE key = ?", [stored, "app"]);
    await expect(loadSettings()).resolves.toEqual(expected);
  });

  it("fails on a stored text that is not JSON and gives the defaults without a row", async () => {
    const db = await getDb();
    await db.execute("UPDATE settings SET value_json = ? WHERE key = ?", ["{oops", "app"]);
    await expect(loadSettings()).rejects.toThrow();
    await db.execute("DELETE FROM settings");
    await expect(loadSettings()).resolves.toEqual(DEFAULT_SETTINGS);
  });

  it("stores the whole record as the settings row", async () => {
    const settings = { ...DEFAULT_SETTINGS, theme: "light" as const, activeCollectionEnvironmentIds: { c1: "e1" } };
    await saveSettings(settings);
    expect(JSON.parse(host.sqlite("SELECT value_json FROM settings WHERE key = 'app'")[0].value_json as string)).toEqual(settings);
    await expect(loadSettings()).resolves.toEqual(settings);
  });
});
