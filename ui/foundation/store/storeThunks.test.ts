// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import * as db from "../db";
import { createRequestDraft, type RequestRecord } from "../model";
import { addHistory, fetchHistory } from "./historySlice";
import { loadAppSettings, persistSettingsPatch, setSidebarCollapsed } from "./settingsSlice";
import { openRequest } from "./tabThunks";
import { addTab, initialRequestTabId } from "./tabsSlice";
import { makeTestStore } from "../appStore/testStore";

// The database functions are replaced; what is tested is what the store does with their answers.
vi.mock("../db", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../db")>()),
  loadSettings: vi.fn(),
  saveSettings: vi.fn(),
  listHistory: vi.fn(),
  insertHistory: vi.fn(),
}));

const savedRow = (overrides: Partial<RequestRecord> = {}): RequestRecord => ({
  ...db.draftToRequestRow(createRequestDraft("Login")),
  id: "req-1",
  collection_id: "folder-1",
  ...overrides,
});

beforeEach(() => {
  vi.clearAllMocks();
  vi.mocked(db.saveSettings).mockResolvedValue(undefined);
});

describe("tabs/openRequest", () => {
  it("activates the tab that already shows a saved request and adds nothing", async () => {
    const store = makeTestStore();
    const first = await store.dispatch(openRequest({ savedRequest: savedRow() })).unwrap();
    store.dispatch(addTab(undefined));
    const again = await store.dispatch(openRequest({ savedRequest: savedRow() })).unwrap();
    expect(again).toBe(first);
    expect(store.getState().tabs.activeTabId).toBe(first);
    expect(store.getState().tabs.tabs).toHaveLength(3);
  });

  it("with forceNew adds a second tab for the same request", async () => {
    const store = makeTestStore();
    const first = await store.dispatch(openRequest({ savedRequest: savedRow() })).unwrap();
    const second = await store.dispatch(openRequest({ savedRequest: savedRow(), forceNew: true })).unwrap();
    expect(second).not.toBe(first);
    expect(store.getState().tabs.tabs.filter((tab) => tab.requestId === "req-1")).toHaveLength(2);
  });

  it("activates a tab whose draft has the id of the draft passed, as history entries do", async () => {
    const store = makeTestStore();
    const ownDraft = store.getState().request.drafts[initialRequestTabId];
    store.dispatch(addTab(undefined));
    const shown = await store.dispatch(openRequest({ request: { ...ownDraft, url: "http://x" } })).unwrap();
    expect(shown).toBe(initialRequestTabId);
  });

  it("opens a new draft titled as asked, recording the draft's own id as the tab's request", async () => {
    const store = makeTestStore();
    const tabId = await store.dispatch(openRequest({ title: "Health check" })).unwrap();
    const tab = store.getState().tabs.tabs.find((candidate) => candidate.id === tabId)!;
    const draft = store.getState().request.drafts[tabId];
    expect(tab.title).toBe("Health check");
    expect(tab.requestId).toBe(draft.id);
    expect(store.getState().tabs.activeTabId).toBe(tabId);
  });
});

describe("settings thunks", () => {
  it("a settings row that is not JSON keeps the defaults, counts as loaded and logs why", async () => {
    const store = makeTestStore();
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.mocked(db.loadSettings).mockRejectedValue(new SyntaxError("Unexpected token 'o'"));
    await store.dispatch(loadAppSettings());
    const { loaded, ...settings } = store.getState().settings;
    expect(loaded).toBe(true);
    expect(settings).toEqual(db.DEFAULT_SETTINGS);
    expect(log.mock.calls[0][0]).toMatch(/^\[korvane\] .*Unexpected token/);
  });

  it("persistPatch stores a whole record: the patch over the slice, the environment choice as stored", async () => {
    const store = makeTestStore();
    store.dispatch(setSidebarCollapsed(true));
    vi.mocked(db.loadSettings).mockResolvedValue({ ...db.DEFAULT_SETTINGS, activeGlobalEnvironmentId: "env-9", theme: "light" });
    await store.dispatch(persistSettingsPatch({ theme: "dark" })).unwrap();
    expect(db.saveSettings).toHaveBeenCalledWith({
      theme: "dark",
      ignoreSsl: false,
      timeoutMs: 30000,
      sidebarCollapsed: true,
      workspaceLayout: "vertical",
      activeGlobalEnvironmentId: "env-9",
      activeCollectionEnvironmentIds: {},
    });
    expect(store.getState().settings.theme).toBe("dark");
  });
});

describe("history thunks", () => {
  it("reads the active workspace's history and puts an added entry first, beyond 500", async () => {
    const store = makeTestStore();
    store.dispatch({ type: "workspaces/setActiveWorkspaceId", payload: "ws-2" });
    const entries = Array.from({ length: 500 }, (_, index) => ({ id: `h${index}` }) as never);
    vi.mocked(db.listHistory).mockResolvedValue(entries);
    vi.mocked(db.insertHistory).mockImplementation(async (entry, workspaceId) => ({ ...entry, id: "new", created_at: 1, workspace_id: workspaceId! }));

    await store.dispatch(fetchHistory());
    expect(db.listHistory).toHaveBeenCalledWith("ws-2");
    await store.dispatch(
      addHistory({ request_id: null, method: "GET", url: "u", status_code: 200, duration_ms: 1, response_size: 0, request_snapshot_json: "{}", response_snapshot_json: "{}" }),
    );
    const state = store.getState().history;
    expect(state.entries).toHaveLength(501);
    expect(state.entries[0]).toMatchObject({ id: "new", workspace_id: "ws-2" });
  });

  it.each([
    { from: "a fetched list", preset: undefined },
    { from: "a preset, unfrozen list", preset: [{ id: "old", nested: { a: 1 } } as never] },
  ])("keeps every entry and the added one frozen after an add onto $from", async ({ preset }) => {
    const store = makeTestStore(preset ? { history: { entries: preset, loading: false } } : {});
    if (!preset) {
      vi.mocked(db.listHistory).mockResolvedValue([{ id: "old", nested: { a: 1 } } as never]);
      await store.dispatch(fetchHistory());
    }
    vi.mocked(db.insertHistory).mockImplementation(async (entry, workspaceId) => ({ ...entry, id: "new", created_at: 1, workspace_id: workspaceId! }));
    const added = { request_id: null, method: "GET", url: "u", status_code: 200, duration_ms: 1, response_size: 0, request_snapshot_json: "{}", response_snapshot_json: "{}" };
    await store.dispatch(addHistory(added));
    await store.dispatch(addHistory(added));
    const { entries } = store.getState().history;
    expect(entries.map((entry) => entry.id)).toEqual(["new", "new", "old"]);
    expect(Object.isFrozen(entries)).toBe(true);
    for (const entry of entries) expect(Object.isFrozen(entry)).toBe(true);
    expect(Object.isFrozen((entries[2] as unknown as { nested: object }).nested)).toBe(true);
  });

  it("a failed fetch keeps the entries and ends loading", async () => {
    const store = makeTestStore({ history: { entries: [{ id: "kept" } as never], loading: false } });
    vi.mocked(db.listHistory).mockRejectedValue("no such table: history");
    await store.dispatch(fetchHistory());
    expect(store.getState().history).toEqual({ entries: [{ id: "kept" }], loading: false });
  });
});
