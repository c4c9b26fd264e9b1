// @vitest-environment node
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { HttpResponsePayload } from "../foundation/host";
import { initialCollectionsState } from "../foundation/collections";
import type { FolderRecord, RequestRecord } from "../foundation/model";
import { makeTestStore } from "../foundation/appStore/testStore";
import * as payload from "../requests/payload";
import { cancelActiveRun } from "./activeRun";
import { closeRunner } from "./closeRunner";
import { openRunner } from "./openRunner";
import { patchRunnerConfig } from "./runnerSlice";
import { startRun } from "./startRun";

vi.mock("../requests/payload", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../requests/payload")>();
  return { ...actual, executeRequest: vi.fn() };
});

beforeAll(async () => {
  await import("../requests/register");
  await import("./register");
});

const answer = (path: string): HttpResponsePayload => ({
  status: path === "/missing" ? 404 : 200,
  status_text: "OK",
  headers: {},
  set_cookies: [],
  final_url: null,
  body: "{}",
  size_bytes: 2,
  duration_ms: 1,
  timing: { total_ms: 1, dns_ms: null, connect_ms: null, ttfb_ms: null },
  error: null,
  request_method: "GET",
});

let release: (() => void) | null = null;
beforeEach(() => {
  release = null;
  vi.mocked(payload.executeRequest).mockReset();
  vi.mocked(payload.executeRequest).mockImplementation(async (request) => {
    const path = new URL(request.url).pathname;
    // "/hold" answers only when the test lets it.
    if (path === "/hold") await new Promise<void>((resolve) => (release = resolve));
    return answer(path);
  });
});

const folder: FolderRecord = { id: "shop", workspace_id: "default-workspace", parent_id: null, name: "Shop", sort_order: 0, created_at: 1, updated_at: 1 };
const row = (id: string, sort_order: number): RequestRecord => ({
  id, collection_id: "shop", name: id, method: "GET", url: `http://127.0.0.1/${id}`, headers_json: "[]", params_json: "[]", body_type: "none",
  body_json: "", auth_type: "none", auth_json: "", scripts_json: "", tags_json: "[]", is_favorite: 0, sort_order, created_at: 1, updated_at: 1,
});

async function storeWithSession(ids: string[]) {
  const store = makeTestStore({ collections: { ...initialCollectionsState(), folders: [folder], requests: ids.map(row) } });
  await store.dispatch(openRunner({ collectionId: "shop" }));
  return store;
}

describe("starting a run", () => {
  it("refuses without a session", async () => {
    const store = makeTestStore();
    const action = await store.dispatch(startRun());
    expect(action.payload).toBe("No runner session");
    expect(store.getState().runner.phase).toBe("idle");
  });

  it("records every result and a network-log entry per request, and completes", async () => {
    const store = await storeWithSession(["hello", "missing"]);
    await store.dispatch(startRun());
    const { runner, networkLog } = store.getState();
    expect(runner.phase).toBe("completed");
    expect(runner.results.map((result) => [result.name, result.status, result.httpStatus])).toEqual([
      ["hello", "passed", 200],
      ["missing", "passed", 404],
    ]);
    expect(networkLog.entries.map((entry) => [entry.method, entry.path, entry.statusCode])).toEqual([
      ["GET", "/missing", 404],
      ["GET", "/hello", 200],
    ]);
  });

  it("completes at once with no results when the tags leave nothing to run", async () => {
    const store = await storeWithSession(["hello"]);
    store.dispatch(patchRunnerConfig({ includeTags: ["smoke"] }));
    await store.dispatch(startRun());
    expect(store.getState().runner).toMatchObject({ phase: "completed", results: [] });
    expect(payload.executeRequest).not.toHaveBeenCalled();
  });

  it("cancels the run of a session that is closed, and its late notices reach no session", async () => {
    const store = await storeWithSession(["hold", "after"]);
    const running = store.dispatch(startRun());
    await vi.waitFor(() => expect(release).not.toBeNull());
    store.dispatch(closeRunner());
    release!();
    await running;
    expect(store.getState().runner.results).toEqual([]);
    expect(store.getState().runner.phase).toBe("idle");
    expect(vi.mocked(payload.executeRequest).mock.calls.map(([request]) => new URL(request.url).pathname)).toEqual(["/hold"]);
  });

  it("keeps, after a cancel, every result the run made, in order, and the network log of each request sent", async () => {
    const store = await storeWithSession(["first", "second", "hold", "never"]);
    const running = store.dispatch(startRun());
    await vi.waitFor(() => expect(release).not.toBeNull());
    cancelActiveRun();
    release!();
    const outcome = (await running).payload as { cancelled: boolean; results: Array<{ name: string; status: string }> };
    const { runner, networkLog } = store.getState();
    expect(outcome.cancelled).toBe(true);
    expect(runner.phase).toBe("cancelled");
    expect(runner.results.map((result) => [result.name, result.status])).toEqual(outcome.results.map((result) => [result.name, result.status]));
    expect(runner.results.map((result) => result.name)).toEqual(["first", "second", "hold"]);
    expect(runner.results.slice(0, 2).map((result) => result.status)).toEqual(["passed", "passed"]);
    expect(networkLog.entries.map((entry) => entry.path).sort()).toEqual(["/first", "/hold", "/second"]);
  });

  it("drops the notices of an older run once a newer one started", async () => {
    const store = await storeWithSession(["hold"]);
    const first = store.dispatch(startRun());
    await vi.waitFor(() => expect(release).not.toBeNull());
    const holdFirst = release!;
    release = null;
    const second = store.dispatch(startRun());
    await vi.waitFor(() => expect(release).not.toBeNull());
    release!();
    await second;
    const runId = store.getState().runner.runId;
    holdFirst();
    await first;
    expect(store.getState().runner).toMatchObject({ runId, phase: "completed" });
    expect(store.getState().runner.results.map((result) => result.status)).toEqual(["passed"]);
  });
});
