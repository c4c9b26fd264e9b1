// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { FolderRecord, RequestRecord } from "../foundation/model";
import { buildRunnerQueue, filterQueueByTags, moveQueueEntry, parseRunnerTags, queueDiffers } from "./queue";
import type { RunnerQueueItem } from "./runnerTypes";

const folder = (id: string, parent_id: string | null, name: string, sort_order = 0, created_at = 1): FolderRecord => ({
  id, workspace_id: "w", parent_id, name, sort_order, created_at, updated_at: 1,
});
const request = (id: string, collection_id: string, sort_order = 0, created_at = 1, tags: unknown = []): RequestRecord =>
  ({ id, collection_id, name: id, method: "GET", url: "", sort_order, created_at, tags_json: JSON.stringify(tags) }) as RequestRecord;

// Root holds r1, r2 and F; F holds r3 and G; G holds r4. Rows are listed out of order on purpose.
const folders = [folder("G", "F", "G"), folder("root", null, "Shop"), folder("F", "root", "F", 5)];
const requests = [request("r4", "G"), request("r3", "F"), request("r2", "root", 1, 9), request("r1", "root", 1, 2), request("elsewhere", "other")];

describe("the run queue", () => {
  it("lists a folder's own requests before its subfolders', depth first, with paths from the collection root", () => {
    expect(buildRunnerQueue("root", null, folders, requests).map((item) => [item.requestId, item.folderPath])).toEqual([
      ["r1", ""],
      ["r2", ""],
      ["r3", "F"],
      ["r4", "F / G"],
    ]);
  });

  it("runs one folder with the same paths", () => {
    expect(buildRunnerQueue("root", "F", folders, requests).map((item) => [item.requestId, item.folderPath])).toEqual([
      ["r3", "F"],
      ["r4", "F / G"],
    ]);
  });

  it("stops at a folder chain that loops", () => {
    const looped = [folder("a", "b", "A"), folder("b", "a", "B")];
    expect(buildRunnerQueue("a", null, looped, [request("x", "b")]).map((item) => item.folderPath)).toEqual(["B"]);
  });

  it.each([
    { tagsJson: '[" smoke ", "", 3, "slow"]', tags: ["smoke", "slow"] },
    { tagsJson: '{"a":1}', tags: [] },
    { tagsJson: "not json", tags: [] },
    { tagsJson: "", tags: [] },
  ])("reads the tags of $tagsJson", ({ tagsJson, tags }) => {
    expect(parseRunnerTags(tagsJson)).toEqual(tags);
  });
});

describe("the tag filter", () => {
  const item = (name: string, tags: string[]): RunnerQueueItem => ({ requestId: name, name, method: "GET", folderPath: "", tags });
  const queue = [item("both", ["Smoke", "SLOW"]), item("smoke", ["smoke"]), item("none", []), item("slow", ["slow"])];
  it.each([
    { include: "smoke", exclude: "slow", names: ["smoke"], why: "exclusion wins, and an untagged request needs no include list" },
    { include: "", exclude: "slow", names: ["smoke", "none"], why: "without include tags untagged requests run" },
    { include: " SMOKE , ,", exclude: [], names: ["both", "smoke"], why: "a text is split, trimmed and compared in lower case" },
    { include: ["Slow"], exclude: "", names: ["both", "slow"], why: "list entries are lower-cased too" },
    { include: [], exclude: [], names: ["both", "smoke", "none", "slow"], why: "no tags, no filter" },
  ])("include $include, exclude $exclude: $why", ({ include, exclude, names }) => {
    expect(filterQueueByTags(queue, include, exclude).map((entry) => entry.name)).toEqual(names);
  });
});

describe("moving queue entries", () => {
  const ids = ["a", "b", "c", "d"];
  it.each([
    { dragged: "d", target: "a", expected: ["d", "a", "b", "c"] },
    { dragged: "a", target: "d", expected: ["b", "c", "d", "a"] },
    { dragged: "b", target: "b", expected: null },
    { dragged: "x", target: "a", expected: null },
  ])("drops $dragged on $target", ({ dragged, target, expected }) => {
    expect(moveQueueEntry(ids, dragged, target)).toEqual(expected);
  });

  it("sees a rename, a retag in another order and a removal as a change, but not an equal queue", () => {
    const queue = buildRunnerQueue("root", null, folders, requests);
    expect(queueDiffers(queue, buildRunnerQueue("root", null, folders, requests))).toBe(false);
    expect(queueDiffers(queue, queue.map((entry) => (entry.requestId === "r2" ? { ...entry, name: "renamed" } : entry)))).toBe(true);
    expect(queueDiffers(queue, queue.slice(1))).toBe(true);
    const tagged = queue.map((entry) => ({ ...entry, tags: ["a", "b"] }));
    expect(queueDiffers(tagged, tagged.map((entry) => ({ ...entry, tags: ["b", "a"] })))).toBe(true);
  });
});
