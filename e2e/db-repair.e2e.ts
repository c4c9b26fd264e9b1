import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { repairSchema } from "../ui/foundation/db";
import { sqlClient } from "../ui/foundation/host";
import { startDataHost, type DataHost } from "./support/data-host";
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
