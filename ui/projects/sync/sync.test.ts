import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../foundation/host/testing";
import { createRequestDraft } from "../../foundation/model";
import type { WorkspaceGraph } from "../workspace";
import { canCommitWithConflicts, hasConflictMarkers } from "./conflicts";
import { mergeRequestDocument } from "./diskWrites";
import { folderRelativePath, graphToCollectionTree } from "./projectRows";
import { draftBaseOf, noteReadText, noteWrittenText, pinDraftBases, releaseDraftBases, replaceLastReadTexts, startPartialRead, startWholeRead } from "./lastRead";
import { isSelfWrite, markSelfWrite } from "./selfWrites";

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe("own-write marks", () => {
  it("hold for 1,499 ms and are gone at 1,500 ms, whatever the slashes", () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const at = Date.now();
    markSelfWrite("/p\\korvane//collections/A.zelk", 1500);
    expect(isSelfWrite("/p/korvane/collections/A.zelk", at + 1499)).toBe(true);
    expect(isSelfWrite("/p/korvane/collections/A.zelk", at + 1500)).toBe(false);
    // Found expired, the mark is dropped for good.
    expect(isSelfWrite("/p/korvane/collections/A.zelk", at)).toBe(false);
    expect(isSelfWrite("/p/korvane/collections/a.zelk", at)).toBe(false);
  });
});

describe("what an autosave compares a file with", () => {
  const root = "/p/korvane";
  const file = "/p/korvane/collections/A.zelk";
  const wholeRead = (text: string) => {
    startWholeRead();
    replaceLastReadTexts(new Map([[file, text]]));
  };

  it("a tab that did not take a read keeps the text it was loaded from, until it is reloaded or its draft written", () => {
    wholeRead("ours");
    wholeRead("theirs");
    pinDraftBases(root, [{ tabId: "kept", sourcePath: "collections/A.zelk" }]);
    expect(draftBaseOf(file, "kept")).toBe("ours");
    // Another tab on the file (opened from the rows) rests on the read.
    expect(draftBaseOf(file, "other")).toBe("theirs");

    // Reads that this tab does not take either leave its text as it was.
    startPartialRead();
    noteReadText(file, "theirs again");
    pinDraftBases(root, [{ tabId: "kept", sourcePath: "/collections/A.zelk" }]);
    expect(draftBaseOf(file, "kept")).toBe("ours");

    releaseDraftBases(["kept"]);
    expect(draftBaseOf(file, "kept")).toBe("theirs again");

    pinDraftBases(root, [{ tabId: "kept", sourcePath: "collections/A.zelk" }]);
    noteWrittenText(file, "written");
    expect(draftBaseOf(file, "kept")).toBe("written");
  });

  it("a file the page writes while a whole read runs keeps what the page wrote", () => {
    wholeRead("one");
    startWholeRead();
    noteWrittenText(file, "written meanwhile");
    replaceLastReadTexts(new Map([[file, "read before the write"]]));
    expect(draftBaseOf(file, "any")).toBe("written meanwhile");
  });
});

describe("conflict checks", () => {
  it.each([
    ["<<<<<<< ours\na\n=======\nb\n>>>>>>> theirs", true],
    ["<<<<<<< ours\na\n||||||| base\nb\n>>>>>>> theirs", true],
    ["<<<<<<< and >>>>>>> but no middle line", false],
  ])("%j has markers: %s", (text, expected) => expect(hasConflictMarkers(text)).toBe(expected));

  it.each([
    [{ message: "x", stagedCount: 1, conflictedCount: 3, busy: true }, "Git is busy"],
    [{ message: "x", stagedCount: 1, conflictedCount: 1, busy: false }, "Resolve 1 conflict before committing"],
    [{ message: "x", stagedCount: 1, conflictedCount: 2, busy: false }, "Resolve 2 conflicts before committing"],
    [{ message: "  ", stagedCount: 1, conflictedCount: 0, busy: false }, "Enter a commit message"],
    [{ message: "x", stagedCount: 0, conflictedCount: 0, busy: false }, "Stage files before committing"],
  ])("a commit with %j is refused: %s", (input, reason) => expect(canCommitWithConflicts(input)).toEqual({ ok: false, reason }));
});

const graph = (): WorkspaceGraph => {
  const root: WorkspaceGraph["collectionsRoot"] = { id: "fld_root", name: "collections", relativePath: "collections", seq: 0, meta: {}, folders: [], requests: [] };
  const request = (name: string, extra: object) => ({
    id: `req_${name}`,
    name,
    relativePath: `collections/Shop/${name}.zelk`,
    request: { id: `req_${name}`, name, method: "GET", url: "", headers: [], query: [], variables: [], tags: [], createdAt: "", updatedAt: "", ...extra } as never,
  });
  root.folders.push({
    id: "fld_shop",
    name: "Shop",
    relativePath: "collections/Shop",
    seq: 3,
    meta: { description: "Orders" },
    folders: [],
    requests: [request("Listed", { seq: 7, createdAt: "2026-01-02T03:04:05.000Z" }), request("Unordered", { createdAt: "yesterday" })],
  });
  return {
    source: { kind: "filesystem", rootPath: "/p/korvane", syncStatus: "synced", lastSyncedAt: 5 },
    workspace: { version: 1, id: "col_ws", name: "Shop API" },
    collectionsRoot: root,
    environments: [],
  };
};

describe("the rows of a project", () => {
  it("give the root, each folder under its parent and each request with its file, order and times", () => {
    const before = Date.now();
    const rows = graphToCollectionTree(graph(), { workspaceId: "fs:col_ws" });
    expect(rows.rootFolderId).toBe("col_ws");
    expect(rows.folders.map((folder) => [folder.id, folder.parent_id, folder.source_path, folder.sort_order, folder.description])).toEqual([
      ["col_ws", null, "/p/korvane", 0, ""],
      ["fld_shop", "col_ws", "collections/Shop", 3, "Orders"],
    ]);
    const [listed, unordered] = rows.requests;
    expect([listed!.collection_id, listed!.sort_order, listed!.created_at, listed!.source_path]).toEqual(["fld_shop", 7, Date.parse("2026-01-02T03:04:05.000Z"), "collections/Shop/Listed.zelk"]);
    // No seq and an unreadable creation time: the time of the build stands in.
    expect(unordered!.sort_order).toBeGreaterThanOrEqual(before);
    expect(unordered!.created_at).toBeGreaterThanOrEqual(before);
    expect(rows.folders.every((folder) => folder.workspace_id === "fs:col_ws")).toBe(true);
  });

  it("a folder's directory is its path, or for one made in the database the file names of its chain", () => {
    const rows = graphToCollectionTree(graph()).folders;
    const made = [...rows, { ...rows[1]!, id: "db_1", parent_id: "fld_shop", name: "Pay: cards", source_path: null }];
    expect(folderRelativePath(made, "col_ws")).toBe("collections");
    expect(folderRelativePath(made, "fld_shop")).toBe("collections/Shop");
    expect(folderRelativePath(made, "db_1")).toBe("collections/Shop/Pay cards");
    expect(folderRelativePath(made, "missing")).toBe("collections");
  });
});

describe("saving a request over its file", () => {
  const onDisk = {
    id: "req_1",
    name: "Old",
    method: "GET",
    url: "http://old",
    seq: 4,
    description: "Lists the orders",
    variables: [{ key: "page", value: "1", enabled: true }],
    source: { kind: "scanner", locked: false, routeFile: "src/orders.ts" },
    createdAt: "2025-01-01T00:00:00.000Z",
    favorite: true,
    "x-future": { kept: true },
  };

  it("lays the draft over the file and keeps what the editor does not carry", () => {
    const draft = { ...createRequestDraft("New"), id: "req_1", url: "http://new", isFavorite: false };
    const merged = mergeRequestDocument(onDisk, draft, "2026-12-16T00:00:00.000Z");
    expect(merged).toMatchObject({
      id: "req_1",
      name: "New",
      url: "http://new",
      seq: 4,
      description: "Lists the orders",
      variables: onDisk.variables,
      source: onDisk.source,
      createdAt: "2025-01-01T00:00:00.000Z",
      updatedAt: "2026-12-16T00:00:00.000Z",
      "x-future": { kept: true },
    });
    expect(merged).not.toHaveProperty("favorite");
  });

  it("a new file is the draft's document alone", () => {
    const merged = mergeRequestDocument(null, { ...createRequestDraft("New"), id: "req_2" }, "2026-12-16T00:00:00.000Z");
    expect(merged).toMatchObject({ id: "req_2", variables: [], source: { kind: "manual", locked: true } });
    expect(merged).not.toHaveProperty("seq");
  });
});

describe("the project watcher", () => {
  async function watching() {
    vi.useFakeTimers();
    vi.resetModules();
    let deliver: (payload: unknown) => void = () => {};
    const calls: string[] = [];
    installFakeBridge({
      invoke: async (cmd: string) => {
        calls.push(cmd);
        return cmd === "plugin:fs|watch" ? 7 : null;
      },
      listen: (_event: string, sink: (event: { window: string; event: string; payload: unknown }) => void) => {
        deliver = (payload) => sink({ window: "", event: "fs://watch", payload });
        return () => {};
      },
    } as never);
    const sync = await import(".");
    const changes: string[][] = [];
    const watcher = await sync.startKorvaneWatcher({ workspaceRootPath: "/p/korvane/", debounceMs: 400, onChange: (paths) => changes.push(paths), onError: () => {} });
    const event = (...paths: string[]) => deliver({ channel: 1, type: "modify", paths });
    return { sync, event, changes, watcher, calls };
  }

  it("reports a burst once, 400 ms after its last event, leaving out secrets, history and paths elsewhere", async () => {
    const { event, changes } = await watching();
    event("/p/korvane/collections/A.zelk");
    event("/p/korvane/environments/local.secret.json", "/p/korvane/history/1.json", "/elsewhere/x");
    event();
    await vi.advanceTimersByTimeAsync(399);
    event("/p/korvane/environments/local.json");
    await vi.advanceTimersByTimeAsync(399);
    expect(changes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(changes).toEqual([["/p/korvane/collections/A.zelk", "/p/korvane/environments/local.json"]]);
  });

  it("leaves out the page's own write and its temporary file, and still reports a foreign change in the same batch", async () => {
    const { sync, event, changes } = await watching();
    // Events of a save arrive while it runs, before its marks are set.
    event("/p/korvane/collections/.A.zelk.tmp-Ab12Cd");
    event("/p/korvane/collections/A.zelk");
    sync.markSelfWrite(["/p/korvane/collections/A.zelk", "collections/A.zelk"]);
    event("/p/korvane/collections/B.zelk");
    await vi.advanceTimersByTimeAsync(400);
    expect(changes).toEqual([["/p/korvane/collections/B.zelk"]]);

    event("/p/korvane/collections/A.zelk");
    await vi.advanceTimersByTimeAsync(400);
    expect(changes).toHaveLength(1);
  });

  it("after stop, events are ignored and the host watch is ended", async () => {
    const { event, changes, watcher, calls } = await watching();
    event("/p/korvane/collections/A.zelk");
    await watcher.stop();
    event("/p/korvane/collections/B.zelk");
    await vi.advanceTimersByTimeAsync(1000);
    expect(changes).toEqual([]);
    expect(calls).toEqual(["plugin:fs|watch", "plugin:fs|unwatch"]);
  });
});
