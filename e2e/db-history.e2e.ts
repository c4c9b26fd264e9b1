import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { clearHistory, ensureDefaultWorkspace, getDb, insertHistory, listHistory, type NewHistoryEntry } from "../ui/foundation/db";
import { startDataHost, type DataHost } from "./support/data-host";

let host: DataHost;

beforeAll(async () => {
  host = await startDataHost();
  await ensureDefaultWorkspace();
});

afterAll(async () => {
  await host?.stop();
});

const entry = (url: string): NewHistoryEntry => ({
  request_id: null,
  method: "GET",
  url,
  status_code: 200,
  duration_ms: 12,
  response_size: 34,
  request_snapshot_json: "{}",
  response_snapshot_json: '{"status":200}',
});

describe("history", () => {
  it("stores an entry under the workspace with a fresh id and the current time", async () => {
    const before = Date.now();
    const stored = await insertHistory(entry("http://127.0.0.1/one"), "ws-a");
    expect(stored).toMatchObject({ ...entry("http://127.0.0.1/one"), workspace_id: "ws-a" });
    expect(stored.created_at).toBeGreaterThanOrEqual(before);
    expect(host.sqlite(`SELECT * FROM history WHERE id = '${stored.id}'`)).toEqual([{ ...stored }]);
  });

  it("lists at most 500 entries of the one workspace, newest first", async () => {
    const db = await getDb();
    // Written straight to the table with distinct times, so the order is known.
    const rows: string[] = [];
    for (let i = 0; i < 520; i++) rows.push(`('a-${i}', NULL, 'GET', 'http://127.0.0.1/${i}', 200, 1, 1, '{}', '{}', ${1_000_000 + i}, 'ws-a')`);
    rows.push(`('b-newest', NULL, 'GET', 'http://127.0.0.1/b', 200, 1, 1, '{}', '{}', 9999999999999, 'ws-b')`);
    await db.execute(
      "INSERT INTO history (id, request_id, method, url, status_code, duration_ms, response_size, request_snapshot_json, response_snapshot_json, created_at, workspace_id) VALUES " +
        rows.join(", "),
    );
    const listed = await listHistory("ws-a");
    expect(listed).toHaveLength(500);
    expect(listed.every((row) => row.workspace_id === "ws-a")).toBe(true);
    const times = listed.map((row) => row.created_at);
    expect(times).toEqual([...times].sort((a, b) => b - a));
    expect(listed[0].url).toBe("http://127.0.0.1/one");
    expect(listed[1].id).toBe("a-519");
    expect(await listHistory("ws-b")).toHaveLength(1);
    expect(await listHistory()).toEqual([]);
  });

  it("clears one workspace's entries, or all of them", async () => {
    await clearHistory("ws-a");
    expect(host.sqlite("SELECT workspace_id, COUNT(*) AS n FROM history GROUP BY workspace_id")).toEqual([{ workspace_id: "ws-b", n: 1 }]);
    await clearHistory();
    expect(host.sqlite("SELECT COUNT(*) AS n FROM history")).toEqual([{ n: 0 }]);
  });

  it("writes rows asked for together in the order asked, each in its workspace, and a listing asked at once sees them", async () => {
    const asked = [
      insertHistory(entry("http://127.0.0.1/batch-1"), "ws-c"),
      insertHistory(entry("http://127.0.0.1/batch-2"), "ws-d"),
      insertHistory(entry("http://127.0.0.1/batch-3"), "ws-c"),
    ];
    // Not awaited first: the rows are still queued when the listing is asked for.
    const listed = await listHistory("ws-c");
    expect(listed.map((row) => row.url).sort()).toEqual(["http://127.0.0.1/batch-1", "http://127.0.0.1/batch-3"]);
    const stored = await Promise.all(asked);
    expect(host.sqlite("SELECT * FROM history ORDER BY rowid")).toEqual(stored);
    await clearHistory();
  });
});
