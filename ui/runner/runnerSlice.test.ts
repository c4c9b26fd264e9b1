// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  openRunnerSession,
  refreshRunnerQueue,
  reorderSelectedQueue,
  runnerInitialState,
  runnerItemUpsert,
  runnerItemsUpsert,
  runnerReducer,
  toggleRequestSelected,
  type RunnerState,
} from "./runnerSlice";
import type { RunnerQueueItem, RunnerResultItem } from "./runnerTypes";

const item = (id: string, name = id): RunnerQueueItem => ({ requestId: id, name, method: "GET", folderPath: "", tags: [] });
const session = (ids: string[]): RunnerState =>
  runnerReducer(runnerInitialState(), openRunnerSession({ tabId: "t", collectionId: "c", folderId: null, collectionName: "C", queue: ids.map((id) => item(id)) }));
const withSelection = (state: RunnerState, selected: string[]): RunnerState => ({ ...state, selectedRequestIds: selected });

describe("the runner session's queue and selection", () => {
  it("puts a request selected again back at its place in the queue's order", () => {
    let state = session(["a", "b", "c"]);
    state = runnerReducer(state, toggleRequestSelected("a"));
    expect(state.selectedRequestIds).toEqual(["b", "c"]);
    state = runnerReducer(state, toggleRequestSelected("a"));
    expect(state.selectedRequestIds).toEqual(["a", "b", "c"]);
  });

  it("reorders by a list, ignoring unknown and repeated ids, keeps the unnamed at the end, and the selection follows", () => {
    const state = runnerReducer(withSelection(session(["a", "b", "c", "d"]), ["a", "c"]), reorderSelectedQueue(["c", "x", "c", "b"]));
    expect(state.queue.map((entry) => entry.requestId)).toEqual(["c", "b", "a", "d"]);
    expect(state.selectedRequestIds).toEqual(["c", "a"]);
  });

  it.each([
    {
      name: "a request added to the tree comes at the end, selected",
      fresh: ["a", "b", "c", "new"],
      selected: ["a"],
      queue: ["c", "a", "b", "new"],
      selection: ["a", "new"],
    },
    { name: "a removed request is dropped", fresh: ["a", "b"], selected: ["a", "c"], queue: ["a", "b"], selection: ["a"] },
    { name: "with the only selected request gone, every request is selected", fresh: ["a", "b"], selected: ["c"], queue: ["a", "b"], selection: ["a", "b"] },
  ])("refreshes the queue: $name", ({ fresh, selected, queue, selection }) => {
    // The user moved c to the top.
    const arranged = runnerReducer(session(["a", "b", "c"]), reorderSelectedQueue(["c", "a", "b"]));
    const state = runnerReducer(withSelection(arranged, selected), refreshRunnerQueue(fresh.map((id) => item(id))));
    expect(state.queue.map((entry) => entry.requestId)).toEqual(queue.filter((id) => fresh.includes(id)));
    expect(state.selectedRequestIds).toEqual(selection);
  });

  it("keeps a renamed request's place and selection and shows its new name", () => {
    const arranged = runnerReducer(session(["a", "b"]), reorderSelectedQueue(["b", "a"]));
    const state = runnerReducer(withSelection(arranged, ["a"]), refreshRunnerQueue([item("a", "Renamed"), item("b")]));
    expect(state.queue.map((entry) => [entry.requestId, entry.name])).toEqual([
      ["b", "b"],
      ["a", "Renamed"],
    ]);
    expect(state.selectedRequestIds).toEqual(["a"]);
  });
});

describe("results of a run", () => {
  const result = (id: string, status: RunnerResultItem["status"]): RunnerResultItem => ({
    id, requestId: id, name: id, folderPath: "", method: "GET", iteration: 1, status, tests: [], logs: [],
  });
  it("replaces a result by id, and shows the first result, a running one or a failed one", () => {
    let state = session(["a"]);
    const steps: Array<[RunnerResultItem, string]> = [
      [result("1", "running"), "1"],
      [result("1", "passed"), "1"],
      [result("2", "running"), "2"],
      [result("2", "passed"), "2"],
      [result("3", "failed"), "3"],
      [result("4", "passed"), "3"],
    ];
    for (const [upsert, active] of steps) {
      state = runnerReducer(state, runnerItemUpsert(upsert));
      expect(state.activeResultId).toBe(active);
    }
    expect(state.results.map((entry) => `${entry.id}:${entry.status}`)).toEqual(["1:passed", "2:passed", "3:failed", "4:passed"]);
  });

  it.each([
    { name: "a sequential run's notices", notices: [result("1", "running"), result("1", "passed"), result("2", "running"), result("2", "failed"), result("3", "running")] },
    // In parallel a result can fail after a later one started: the failed one is shown.
    { name: "overlapping notices of a parallel run", notices: [result("1", "running"), result("2", "running"), result("1", "failed"), result("2", "passed")] },
  ])("reaches the same state from $name in batches as from one notice at a time", ({ notices }) => {
    let single = session(["a"]);
    for (const notice of notices) single = runnerReducer(single, runnerItemUpsert(notice));
    for (const cut of [1, 2, notices.length]) {
      let batched = session(["a"]);
      for (let at = 0; at < notices.length; at += cut) batched = runnerReducer(batched, runnerItemsUpsert(notices.slice(at, at + cut)));
      expect(batched).toEqual(single);
    }
  });
});
