import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ensureDefaultWorkspace, getDb } from "../ui/foundation/db";
import { groupHistory } from "../ui/foundation/history/historyGroups";
import { reopenHistoryEntry } from "../ui/foundation/history/reopenHistoryEntry";
import { getSystemStats, type SystemStats } from "../ui/foundation/host";
import { changeIgnoreSsl, changeTheme, changeTimeoutText, changeWorkspaceLayout } from "../ui/foundation/settings/settingsChanges";
import { startStatsPolling, type StatsReading } from "../ui/foundation/stats/statsPolling";
import { clearHistoryEntries, fetchHistory, loadAppSettings } from "../ui/foundation/store";
import { createAppStore } from "../ui/foundation/appStore";
import { startDataHost, type DataHost } from "./support/data-host";

// The panels' operations run here in Node against `korvane --serve`, through
// the page's own test transport; what they stored is read back with sqlite3.

let host: DataHost;
let statsCalls = 0;

beforeAll(async () => {
  host = await startDataHost();
  // Counts the statistics calls that reach the host; in place before the transport is picked.
  const counted = globalThis.fetch;
  globalThis.fetch = (input, init) => {
    if (typeof init?.body === "string" && init.body.includes('"get_system_stats"')) statsCalls++;
    return counted(input, init);
  };
  await ensureDefaultWorkspace();
});

afterAll(async () => {
  await host?.stop();
});

const storedSettings = () => JSON.parse(host.sqlite("SELECT value_json FROM settings WHERE key = 'app'")[0].value_json as string);

async function loadedStore() {
  const store = createAppStore();
  await store.dispatch(loadAppSettings()).unwrap();
  return store;
}

describe("settings changes against the real host", () => {
  it("stores 30000 in the settings row for an emptied, zero or negative timeout, and a typed one as it is", async () => {
    const store = await loadedStore();
    for (const [text, stored] of [
      ["5", 5],
      ["", 30000],
      ["1500", 1500],
      ["0", 30000],
      ["-20", 30000],
    ] as const) {
      await store.dispatch(changeTimeoutText(text)).unwrap();
      expect(storedSettings().timeoutMs).toBe(stored);
      expect(store.getState().settings.timeoutMs).toBe(stored);
    }
  });

  it("writes the whole settings record with each change, keeping an environment choice stored since the load", async () => {
    const store = await loadedStore();
    // Another operation picks a global environment after the settings were loaded.
    await (await getDb()).execute("UPDATE settings SET value_json = json_set(value_json, '$.activeGlobalEnvironmentId', 'env-1') WHERE key = 'app'");
    await store.dispatch(changeTheme("dark")).unwrap();
    await store.dispatch(changeIgnoreSsl(true)).unwrap();
    await store.dispatch(changeWorkspaceLayout("horizontal")).unwrap();
    expect(storedSettings()).toEqual({
      theme: "dark",
      ignoreSsl: true,
      timeoutMs: store.getState().settings.timeoutMs,
      sidebarCollapsed: false,
      workspaceLayout: "horizontal",
      activeGlobalEnvironmentId: "env-1",
      activeCollectionEnvironmentIds: {},
    });
    // A fresh page reads back what the panel wrote.
    expect((await loadedStore()).getState().settings).toMatchObject({ theme: "dark", ignoreSsl: true, workspaceLayout: "horizontal" });
  });
});

describe("history against the real host", () => {
  it("reopens stored rows, runner rows and unreadable rows alike, groups them and clears them", async () => {
    const db = await getDb();
    const now = Date.now();
    const response = JSON.stringify({ status: 200, status_text: "OK", headers: {}, set_cookies: [], final_url: null, body: "ok", size_bytes: 2, duration_ms: 3, timing: { total_ms: 3, dns_ms: null, connect_ms: null, ttfb_ms: null }, error: null, request_method: "GET" });
    const snapshot = JSON.stringify({ id: "req-9", name: "Nine", method: "GET", url: "http://127.0.0.1:9/nine", params: [], headers: [], bodyType: "none", body: "", formDataFields: [], auth: { type: "none" }, scripts: { preRequest: "", postResponse: "", tests: "" } });
    const rows: Array<[string, string, string, string, number]> = [
      ["sent", "GET", "http://127.0.0.1:9/nine", snapshot, now],
      ["runner", "POST", "http://127.0.0.1:9/run", "{}", now - 1000],
      ["old", "PUT", "http://127.0.0.1:9/old", "{not json", now - 40 * 86_400_000],
    ];
    for (const [id, method, url, request, created] of rows) {
      await db.execute(
        "INSERT INTO history (id, request_id, method, url, status_code, duration_ms, response_size, request_snapshot_json, response_snapshot_json, created_at, workspace_id) VALUES (?, NULL, ?, ?, 200, 3, 2, ?, ?, ?, 'default-workspace')",
        [id, method, url, request, response, created],
      );
    }

    const store = createAppStore();
    await store.dispatch(fetchHistory()).unwrap();
    const entries = store.getState().history.entries;
    expect(entries.map((entry) => entry.id)).toEqual(["sent", "runner", "old"]);
    expect(groupHistory(entries, now).map((group) => [group.label, group.entries.map((entry) => entry.id)])).toEqual([
      ["Today", ["sent", "runner"]],
      ["Older", ["old"]],
    ]);

    for (const entry of entries) {
      const tabId = await store.dispatch(reopenHistoryEntry(entry));
      expect(tabId).not.toBeNull();
      const state = store.getState();
      expect(state.request.drafts[tabId!]).toMatchObject({ method: entry.method, url: entry.url });
      expect(state.response.responses[tabId!]).toMatchObject({ status: 200, body: "ok" });
    }

    await store.dispatch(clearHistoryEntries()).unwrap();
    expect(store.getState().history.entries).toEqual([]);
    expect(host.sqlite("SELECT COUNT(*) AS n FROM history WHERE workspace_id = 'default-workspace'")).toEqual([{ n: 0 }]);
  });
});

describe("statistics polling against the real host", () => {
  it("reads the live host's figures at once, again on each tick, and makes no call once stopped", async () => {
    const readings: StatsReading[] = [];
    const before = statsCalls;
    const stop = startStatsPolling(getSystemStats, (reading) => readings.push(reading), 300);
    await expect.poll(() => readings.length, { timeout: 10_000 }).toBeGreaterThanOrEqual(3);
    stop();
    const calls = statsCalls - before;
    // At most one call is ever outstanding, and every call but a dropped last one was reported.
    expect(calls - readings.length).toBeLessThanOrEqual(1);

    const stats = readings.map((reading) => ("stats" in reading ? reading.stats : null));
    expect(stats.every((value): value is SystemStats => value !== null)).toBe(true);
    const first = stats[0]!;
    expect(first.pid).toBe(host.pid);
    expect(first.memoryMb).toBeGreaterThan(0);
    expect(first.cpuPercent === null || first.cpuPercent >= 0).toBe(true);
    expect(stats[stats.length - 1]!.uptimeSecs).toBeGreaterThanOrEqual(first.uptimeSecs);

    const afterStop = statsCalls;
    await new Promise((resolve) => setTimeout(resolve, 1000));
    expect(statsCalls).toBe(afterStop);
  });
});
