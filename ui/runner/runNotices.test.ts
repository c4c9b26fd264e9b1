// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createNetworkLogEntry, type NetworkLogEntry } from "../requests/networkLog";
import { createRunNoticeQueue, type RunNoticeBatch } from "./runNotices";
import { runnerInitialState, runnerItemsUpsert, runnerReducer, runnerRunStarted, type RunnerState } from "./runnerSlice";
import type { RunnerResultItem } from "./runnerTypes";

const result = (id: string, status: RunnerResultItem["status"]): RunnerResultItem => ({
  id,
  requestId: `request-${id}`,
  name: id,
  folderPath: "",
  method: "GET",
  iteration: 1,
  status,
  tests: [],
  logs: [],
});
const entry = (path: string): NetworkLogEntry => createNetworkLogEntry({ method: "GET", url: `http://127.0.0.1${path}`, statusCode: 200, durationMs: 1, sizeBytes: 2 }, 1000);

// A run's notices as the engine gives them: each item started, then completed; "b" fails.
type Notice = { item: RunnerResultItem } | { log: NetworkLogEntry };
const notices: Notice[] = ["a", "b", "c", "d"].flatMap((id) => [
  { item: result(id, "running") },
  { item: result(id, id === "b" ? "failed" : "passed") },
  { log: entry(`/${id}`) },
]);

function collect(intervalMs = 100) {
  const batches: RunNoticeBatch[] = [];
  const queue = createRunNoticeQueue((batch) => batches.push(batch), intervalMs);
  const give = (notice: Notice) => ("item" in notice ? queue.item(notice.item) : queue.logEntry(notice.log));
  return { batches, queue, give };
}

const started = (): RunnerState => runnerReducer(runnerInitialState(), runnerRunStarted({ runId: "run", startedAt: 1 }));

describe("a run's notice queue", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("hands on nothing before the interval, then everything waiting in one batch, in the order given", () => {
    const { batches, give } = collect(100);
    notices.forEach(give);
    vi.advanceTimersByTime(99);
    expect(batches).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(batches).toHaveLength(1);
    expect(batches[0].items.map((item) => [item.id, item.status])).toEqual(notices.flatMap((notice) => ("item" in notice ? [[notice.item.id, notice.item.status]] : [])));
    expect(batches[0].logEntries.map((log) => log.path)).toEqual(["/a", "/b", "/c", "/d"]);
    vi.advanceTimersByTime(1000);
    expect(batches).toHaveLength(1);
  });

  it("hands on what waits at once on flush, and drops it on discard", () => {
    const { batches, queue, give } = collect(100);
    notices.slice(0, 3).forEach(give);
    queue.flush();
    expect(batches.map((batch) => batch.items.length)).toEqual([2]);
    notices.slice(3).forEach(give);
    queue.discard();
    vi.advanceTimersByTime(1000);
    queue.flush();
    expect(batches).toHaveLength(1);
  });

  // However the notices fall into batches, the store ends as if each had come alone.
  it.each([
    ["one batch", [notices.length]],
    ["a flush after every notice", notices.map(() => 1)],
    ["a start and its completion in different batches", [1, 4, 2, 5]],
  ])("leaves the store as one notice at a time would: %s", (_, sizes) => {
    const alone = notices.reduce((state, notice) => ("item" in notice ? runnerReducer(state, runnerItemsUpsert([notice.item])) : state), started());

    const { batches, queue, give } = collect(100);
    let given = 0;
    for (const size of sizes) {
      notices.slice(given, given + size).forEach(give);
      given += size;
      queue.flush();
    }
    notices.slice(given).forEach(give);
    queue.flush();
    const batched = batches.reduce((state, batch) => runnerReducer(state, runnerItemsUpsert(batch.items)), started());

    expect(batched.results).toEqual(alone.results);
    expect(batched.activeResultId).toBe(alone.activeResultId);
    expect(batches.flatMap((batch) => batch.logEntries.map((log) => log.path))).toEqual(["/a", "/b", "/c", "/d"]);
  });
});
