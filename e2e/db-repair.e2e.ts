import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { repairSchema } from "../ui/foundation/db";
import { sqlClient } from "../ui/foundation/host";
import { startDataHost, type DataHost, type HostCall } from "./support/data-host";
import { sqliteShell } from "./support/database.mjs";

let host: DataHost;

beforeAll(async () => {
  host = await startDataHost();
});

afterAll(async () => {
  await host?.stop();
});

// The tables as a database from before the request scripts, tags and folder
// settings had them; the host registers no migrations for this file.
const OLD_COLLECTIONS = `
CREATE TABLE collections (id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL, parent_id TEXT, name TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
INSERT INTO collections (id, workspace_id, name, created_at, updated_at) VALUES ('old-folder', 'default-workspace', 'Old', 1, 1);
`;

const OLD_REQUESTS = `
CREATE TABLE requests (id TEXT PRIMARY KEY, collection_id TEXT, name TEXT NOT NULL, method TEXT NOT NULL, url TEXT NOT NULL,
  headers_json TEXT NOT NULL DEFAULT '[]', params_json TEXT NOT NULL DEFAULT '[]', body_type TEXT NOT NULL DEFAULT 'none',
  body_json TEXT NOT NULL DEFAULT '', auth_type TEXT NOT NULL DEFAULT 'none', auth_json TEXT NOT NULL DEFAULT '{}',
  is_favorite INTEGER NOT NULL DEFAULT 0, sort_order INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
INSERT INTO requests (id, name, method, url, created_at, updated_at) VALUES ('old-request', 'Old', 'GET', 'http://127.0.0.1/', 1, 1);
`;

const columns = (table: string) => host.sqlite(`SELECT name, dflt_value FROM pragma_table_info('${table}')`, "repair-test.db");

describe("schema repair", () => {
  it("adds the missing columns with their defaults, starting again after a failed run", async () => {
    const file = join(host.configDir, "repair-test.db");
    sqliteShell(file, OLD_REQUESTS);
    const db = await sqlClient.loadDatabase("sqlite:repair-test.db");
    // Without a collections table the repair fails part-way.
    await expect(repairSchema(db)).rejects.toMatch(/no such table: collections/);
    sqliteShell(file, OLD_COLLECTIONS);
    await repairSchema(db);

    const scripts = `'{"preRequest":"","postResponse":"","tests":""}'`;
    expect(columns("requests").slice(-2)).toEqual([
      { name: "scripts_json", dflt_value: scripts },
      { name: "tags_json", dflt_value: "'[]'" },
    ]);
    expect(columns("collections").slice(-8)).toEqual([
      { name: "description", dflt_value: "''" },
      { name: "headers_json", dflt_value: "'[]'" },
      { name: "variables_json", dflt_value: "'[]'" },
      { name: "post_response_vars_json", dflt_value: "'[]'" },
      { name: "auth_type", dflt_value: "'none'" },
      { name: "auth_json", dflt_value: `'{"type":"none"}'` },
      { name: "scripts_json", dflt_value: scripts },
      { name: "presets_json", dflt_value: "'{}'" },
    ]);
    // Rows from before read the defaults.
    expect(host.sqlite("SELECT scripts_json, tags_json FROM requests", "repair-test.db")).toEqual([
      { scripts_json: '{"preRequest":"","postResponse":"","tests":""}', tags_json: "[]" },
    ]);
    expect(host.sqlite("SELECT auth_json, presets_json, description FROM collections", "repair-test.db")).toEqual([
      { auth_json: '{"type":"none"}', presets_json: "{}", description: "" },
    ]);
  });
});

// The page's database layer as a freshly loaded page has it: no handle, nothing repaired yet.
async function freshPage() {
  vi.resetModules();
  const db = await import("../ui/foundation/db");
  const cookies = await import("../ui/requests/cookies");
  return { getDb: db.getDb, listCookies: cookies.listCookies };
}

const statements = (calls: HostCall[]) => calls.filter((call) => call.query !== undefined).map((call) => call.query as string);

const schemaOf = (file: string) => ({
  columns: host.sqlite("SELECT m.name AS tbl, p.name AS col, p.dflt_value AS dflt FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY 1, p.cid", file),
  indexes: host.sqlite("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name", file),
});

// korvane.db as an older page left it: migrated, but without the columns and
// the cookie indexes that the page's own repairs add.
const OLDER_KORVANE_DB = `
ALTER TABLE requests DROP COLUMN tags_json;
ALTER TABLE collections DROP COLUMN presets_json;
ALTER TABLE collections DROP COLUMN auth_json;
DROP INDEX idx_cookies_workspace_domain_name_path;
DROP INDEX idx_cookies_workspace;
ALTER TABLE cookies DROP COLUMN workspace_id;
CREATE UNIQUE INDEX idx_cookies_domain_name_path ON cookies (domain, name, path);
INSERT INTO cookies (id, domain, name, value, path, created_at, updated_at) VALUES ('old-cookie', 'example.test', 'sid', 'v', '/', 't', 't');
`;

describe("schema repair of korvane.db at boot", () => {
  it("reads the schema once and changes nothing when it is current", async () => {
    const page = await freshPage();
    const stop = host.recordCalls();
    await page.getDb();
    await page.listCookies();
    const sent = statements(stop());
    // The file was just created and migrated: current.
    expect(sent).toHaveLength(2);
    expect(sent[0]).toMatch(/^SELECT .* FROM sqlite_master/);
    expect(sent[1]).toMatch(/^SELECT \* FROM cookies/);
  });

  it("adds what an older schema lacks, and the next page finds nothing to do", async () => {
    const current = schemaOf("korvane.db");
    sqliteShell(join(host.configDir, "korvane.db"), OLDER_KORVANE_DB);
    expect(schemaOf("korvane.db")).not.toEqual(current);

    const page = await freshPage();
    const stop = host.recordCalls();
    await page.getDb();
    await expect(page.listCookies()).resolves.toMatchObject([{ id: "old-cookie", workspaceId: "default-workspace" }]);
    const sent = statements(stop());
    expect(sent.filter((query) => query.startsWith("ALTER TABLE") && !query.includes("cookies"))).toEqual([
      "ALTER TABLE requests ADD COLUMN tags_json TEXT NOT NULL DEFAULT '[]'",
      `ALTER TABLE collections ADD COLUMN auth_json TEXT NOT NULL DEFAULT '{"type":"none"}'`,
      "ALTER TABLE collections ADD COLUMN presets_json TEXT NOT NULL DEFAULT '{}'",
    ]);
    expect(sent.filter((query) => query.startsWith("PRAGMA table_info"))).toHaveLength(10);
    expect(sent).toContain("DROP INDEX IF EXISTS idx_cookies_domain_name_path");

    // The same columns with the same defaults, the same indexes; the repaired
    // columns and the cookie workspace column come last in their tables.
    const repaired = schemaOf("korvane.db");
    const sortedColumns = (schema: typeof current) => [...schema.columns].sort((a, b) => JSON.stringify(a).localeCompare(JSON.stringify(b)));
    expect(sortedColumns(repaired)).toEqual(sortedColumns(current));
    expect(repaired.indexes.map((index) => index.name)).toEqual(current.indexes.map((index) => index.name));

    const next = await freshPage();
    const again = host.recordCalls();
    await next.getDb();
    await next.listCookies();
    expect(statements(again())).toHaveLength(2);
  });
});
