import { Provider } from "react-redux";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { click, render } from "../kit/testing";
import type { HistoryEntry } from "../model";
import { makeTestStore } from "../appStore/testStore";
import { HistoryPanel } from "./HistoryPanel";
import { formatBytes, formatDuration } from "./formatters";
import { emptyHistoryText, filterHistory, groupHistory, historyGroupOf, statusBadgeVariant, type HistoryGroupKey } from "./historyGroups";
import { historyEntryDraft, reopenHistoryEntry } from "./reopenHistoryEntry";

// Local times: the groups follow the local calendar, so the fixtures do too.
const at = (year: number, month: number, day: number, hour = 0, minute = 0, second = 0, ms = 0) =>
  new Date(year, month - 1, day, hour, minute, second, ms).getTime();

let counter = 0;
const entry = (overrides: Partial<HistoryEntry> = {}): HistoryEntry => ({
  id: `h-${++counter}`,
  request_id: null,
  method: "GET",
  url: "http://127.0.0.1/items",
  status_code: 200,
  duration_ms: 12,
  response_size: 34,
  request_snapshot_json: "{}",
  response_snapshot_json: "{}",
  created_at: at(2026, 12, 16, 9),
  workspace_id: "default-workspace",
  ...overrides,
});

describe("historyGroupOf", () => {
  // 2026-12-16 is a Wednesday; 2026-12-13 the Sunday that begins its week.
  const wednesdayNoon = at(2026, 12, 16, 12);
  const sundayNoon = at(2026, 12, 13, 12);
  const mondayMorning = at(2026, 12, 14, 8);

  it.each<[string, number, number, HistoryGroupKey]>([
    ["midnight today", wednesdayNoon, at(2026, 12, 16), "today"],
    ["a millisecond before midnight", wednesdayNoon, at(2026, 12, 16) - 1, "yesterday"],
    ["a time later today, even in the future", wednesdayNoon, at(2026, 12, 17, 3), "today"],
    ["yesterday's midnight", wednesdayNoon, at(2026, 12, 15), "yesterday"],
    ["the day before yesterday", wednesdayNoon, at(2026, 12, 14, 23, 59), "thisWeek"],
    ["Sunday at midnight, the week's start", wednesdayNoon, at(2026, 12, 13), "thisWeek"],
    ["the Saturday before", wednesdayNoon, at(2026, 12, 13) - 1, "older"],
    ["Sunday itself on a Sunday", sundayNoon, at(2026, 12, 13, 1), "today"],
    ["Saturday on a Sunday", sundayNoon, at(2026, 12, 12, 8), "yesterday"],
    ["Friday on a Sunday", sundayNoon, at(2026, 12, 11, 20), "older"],
    ["Sunday on a Monday", mondayMorning, at(2026, 12, 13, 8), "yesterday"],
    ["Saturday on a Monday", mondayMorning, at(2026, 12, 12, 23), "older"],
  ])("puts %s in its group", (_case, now, timestamp, group) => {
    expect(historyGroupOf(timestamp, now)).toBe(group);
  });

  it("never shows This Week on a Sunday or a Monday", () => {
    for (const now of [at(2026, 12, 13, 23, 59), at(2026, 12, 14, 0, 1)]) {
      const keys = new Set<HistoryGroupKey>();
      for (let t = now - 30 * 86_400_000; t <= now; t += 3_600_000) keys.add(historyGroupOf(t, now));
      expect(keys.has("thisWeek")).toBe(false);
    }
  });

  it("reads the clock when no time is given", () => {
    vi.useFakeTimers();
    try {
      vi.setSystemTime(at(2026, 12, 16, 0, 0, 0, 5));
      expect(historyGroupOf(at(2026, 12, 16))).toBe("today");
      expect(historyGroupOf(at(2026, 12, 16) - 1)).toBe("yesterday");
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("historyGroupOf across a daylight-saving change", () => {
  // Node reads the zone again whenever TZ changes.
  beforeEach(() => {
    vi.stubEnv("TZ", "America/New_York");
  });
  afterEach(() => {
    vi.unstubAllEnvs();
  });

  it("counts whole 24-hour days back from local midnight, so the hour lost in spring moves the boundary", () => {
    // Clocks went forward on Sunday 2026-03-08; Monday's midnight less 24 h is Saturday 23:00.
    const mondayNoon = at(2026, 3, 9, 12);
    expect(new Date(mondayNoon).getTimezoneOffset()).toBe(240); // the zone took effect
    expect(historyGroupOf(at(2026, 3, 7, 23, 30), mondayNoon)).toBe("yesterday");
    expect(historyGroupOf(at(2026, 3, 7, 22, 59), mondayNoon)).toBe("older");
  });
});

describe("the history list", () => {
  const now = at(2026, 12, 16, 12);
  const entries = [
    entry({ id: "a", method: "get", created_at: at(2026, 12, 16, 11) }),
    entry({ id: "b", method: "POST", created_at: at(2026, 12, 16, 10) }),
    entry({ id: "c", method: "GET", created_at: at(2026, 12, 14, 9) }),
    entry({ id: "d", method: "Post", created_at: at(2026, 12, 1) }),
    entry({ id: "e", method: "GET", created_at: at(2026, 11, 30) }),
  ];

  it("filters by method without regard to case, and keeps everything for ALL", () => {
    expect(filterHistory(entries, "GET").map((row) => row.id)).toEqual(["a", "c", "e"]);
    expect(filterHistory(entries, "POST").map((row) => row.id)).toEqual(["b", "d"]);
    expect(filterHistory(entries, "ALL").map((row) => row.id)).toEqual(["a", "b", "c", "d", "e"]);
  });

  it("shows only groups with entries, in day order, keeping the store order inside each", () => {
    const groups = groupHistory(entries, now);
    expect(groups.map((group) => [group.label, group.entries.map((row) => row.id)])).toEqual([
      ["Today", ["a", "b"]],
      ["This Week", ["c"]],
      ["Older", ["d", "e"]],
    ]);
  });

  it.each([
    [0, "ALL", "No history yet. Send a request to get started."],
    [0, "PATCH", "No history yet. Send a request to get started."],
    [3, "PATCH", "No PATCH requests in history."],
  ])("with %i entries and filter %s says %j", (total, method, text) => {
    expect(emptyHistoryText(total, method)).toBe(text);
  });

  it.each([
    [0, "secondary"],
    [204, "success"],
    [299, "success"],
    [302, "secondary"],
    [404, "error"],
    [500, "error"],
  ])("gives status %i a %s badge", (status, variant) => {
    expect(statusBadgeVariant(status)).toBe(variant);
  });
});

describe("formatters", () => {
  it.each([
    [0, "0 ms"],
    [250, "250 ms"],
    [999, "999 ms"],
    [1000, "1.00 s"],
    [1234, "1.23 s"],
  ])("formatDuration(%d) is %s", (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "1.5 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1 MB"],
    [1024 ** 3, "1 GB"],
    [1024 ** 4, "1024 GB"],
  ])("formatBytes(%d) is %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe("reopening an entry", () => {
  const response = { status: 201, status_text: "Created", headers: {}, set_cookies: [], final_url: null, body: "{}", size_bytes: 2, duration_ms: 5, timing: { total_ms: 5, dns_ms: null, connect_ms: null, ttfb_ms: null }, error: null, request_method: "POST" };

  it.each([
    ["an empty object, as the batch runner writes", "{}"],
    ["text that is not JSON", "not json {"],
    ["JSON that is not an object", "[1,2]"],
  ])("turns a request snapshot of %s into a draft of the row's method and URL", (_case, snapshot) => {
    const draft = historyEntryDraft(entry({ method: "DELETE", url: "http://127.0.0.1/x/1", request_snapshot_json: snapshot }));
    expect(draft).toMatchObject({ method: "DELETE", url: "http://127.0.0.1/x/1", headers: [], params: [], bodyType: "none" });
    expect(draft.id).toBeTruthy();
  });

  it("opens a tab with the snapshot and its response, even for a runner row", async () => {
    const store = makeTestStore();
    const tabId = await store.dispatch(
      reopenHistoryEntry(entry({ method: "POST", url: "http://127.0.0.1/a", request_snapshot_json: "{}", response_snapshot_json: JSON.stringify(response) })),
    );
    expect(tabId).not.toBeNull();
    const state = store.getState();
    expect(state.tabs.activeTabId).toBe(tabId);
    expect(state.request.drafts[tabId!]).toMatchObject({ method: "POST", url: "http://127.0.0.1/a" });
    expect(state.response.responses[tabId!]).toEqual(response);
  });

  it("focuses the tab already showing the request, keeps its edits and replaces only its response", async () => {
    const store = makeTestStore();
    const snapshot = { id: "req-1", name: "Items", method: "GET", url: "http://127.0.0.1/items" };
    const row = entry({ request_snapshot_json: JSON.stringify(snapshot), response_snapshot_json: JSON.stringify(response) });
    const tabsBefore = store.getState().tabs.tabs.length;
    const first = await store.dispatch(reopenHistoryEntry(row));
    store.dispatch({ type: "request/updateDraft", payload: { tabId: first, changes: { url: "http://127.0.0.1/edited" } } });
    const second = await store.dispatch(reopenHistoryEntry({ ...row, response_snapshot_json: JSON.stringify({ ...response, status: 500 }) }));
    const state = store.getState();
    expect(second).toBe(first);
    expect(state.tabs.tabs).toHaveLength(tabsBefore + 1);
    expect(state.request.drafts[first!].url).toBe("http://127.0.0.1/edited");
    expect(state.response.responses[first!].status).toBe(500);
  });
});

describe("HistoryPanel", () => {
  const show = (entries: HistoryEntry[]) => {
    const store = makeTestStore();
    store.dispatch({ type: "history/replaceHistory", payload: entries });
    return { store, ...render(<Provider store={store}><HistoryPanel /></Provider>) };
  };

  it("says so when there is no history", () => {
    const { container } = show([]);
    expect(container.textContent).toContain("No history yet. Send a request to get started.");
  });

  it("draws today's rows under their heading with method, URL, status, duration and time", () => {
    const { container } = show([entry({ method: "PUT", url: "http://127.0.0.1/p", status_code: 404, duration_ms: 1234, created_at: Date.now() })]);
    const group = container.querySelector('[data-history-group="today"]')!;
    expect(group.querySelector("h3")!.textContent).toBe("Today");
    const row = group.querySelector("button")!;
    expect(row.textContent).toContain("PUT");
    expect(row.textContent).toContain("http://127.0.0.1/p");
    expect(row.textContent).toContain("404");
    expect(row.textContent).toContain("1.23 s");
    expect(row.querySelector(".method-put")).not.toBeNull();
  });

  it("opens a row in a tab when it is pressed", async () => {
    const { store, container } = show([entry({ url: "http://127.0.0.1/open-me", created_at: Date.now() })]);
    click(container.querySelector("[data-history-group] button")!);
    await vi.waitFor(() => {
      const state = store.getState();
      expect(state.request.drafts[state.tabs.activeTabId!]?.url).toBe("http://127.0.0.1/open-me");
    });
  });
});
