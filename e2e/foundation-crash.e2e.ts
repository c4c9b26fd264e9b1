import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { CollectionGraph } from "../ui/foundation/model";
import { startServeHost, type ServeHost } from "./support/host.mjs";
import { pointPageAt } from "./support/node-page.mjs";

/*
 * The host is killed and started again on the same home folder here, so each
 * run of the page's modules must talk to the host of the moment: they are
 * imported afresh (vi.resetModules) after every start, with the new address.
 */

type Db = typeof import("../ui/foundation/db");
type Model = typeof import("../ui/foundation/model");

interface RunningHost {
  serve: ServeHost;
  db: Db;
  model: Model;
}

let home: string;
let current: RunningHost | null = null;
// Every host call's request body passes through here when sent and once answered.
let onSent: ((body: string) => void) | null = null;
let onAnswered: ((body: string) => void) | null = null;

beforeAll(() => {
  home = mkdtempSync(join(tmpdir(), "korvane-crash-"));
  const plainFetch = globalThis.fetch;
  globalThis.fetch = async (input, init) => {
    if (typeof init?.body === "string") onSent?.(init.body);
    const response = await plainFetch(input, init);
    if (typeof init?.body === "string") onAnswered?.(init.body);
    return response;
  };
});

afterAll(async () => {
  await current?.serve.stop();
  rmSync(home, { recursive: true, force: true });
});

async function startHost(): Promise<RunningHost> {
  const serve = await startServeHost({ home });
  pointPageAt(serve);
  vi.resetModules();
  const db = await import("../ui/foundation/db");
  const model = await import("../ui/foundation/model");
  current = { serve, db, model };
  return current;
}

const sqlite = (sql: string) => current!.serve.sqlite(sql);

const FOLDERS = 1000;
const REQUESTS = 60;

// A root with 1,000 folders below it: three children per folder, so the
// delete walks a tree about seven levels deep, plus requests spread over it.
function bigSubtree(model: Model, rootId: string): CollectionGraph {
  const id = (n: number) => (n === 0 ? rootId : `${rootId}-f${n}`);
  const folders = [];
  for (let n = 1; n <= FOLDERS; n++) folders.push({ id: id(n), parent_id: id(Math.floor((n - 1) / 3)), name: `Folder ${n}`, sort_order: n });
  const requests = [];
  for (let n = 0; n < REQUESTS; n++) {
    const draft = { ...model.createRequestDraft(`Request ${n}`), url: `http://127.0.0.1:9/r/${n}` };
    requests.push({ collection_id: id((n * 17) % (FOLDERS + 1)), sort_order: n, draft });
  }
  return { rootFolder: { id: rootId, parent_id: null, name: "Big", sort_order: 1 }, folders, requests };
}

function subtreeCounts(rootId: string) {
  const [row] = sqlite(
    `SELECT (SELECT COUNT(*) FROM collections WHERE id = '${rootId}' OR id LIKE '${rootId}-f%') AS folders, ` +
      `(SELECT COUNT(*) FROM requests WHERE collection_id = '${rootId}' OR collection_id LIKE '${rootId}-f%') AS requests`,
  );
  return row as { folders: number; requests: number };
}

describe("restarting the host", () => {
  it("a second boot on the same database changes nothing", async () => {
    let host = await startHost();
    await host.db.ensureDefaultWorkspace();
    const first = { workspaces: sqlite("SELECT * FROM workspaces"), settings: sqlite("SELECT * FROM settings") };
    expect(first.workspaces).toEqual([{ id: "default-workspace", name: "Personal", created_at: expect.any(Number) }]);
    expect(first.settings).toEqual([
      {
        key: "app",
        value_json:
          '{"theme":"system","ignoreSsl":false,"timeoutMs":30000,"sidebarCollapsed":false,"workspaceLayout":"vertical","activeGlobalEnvironmentId":null,"activeCollectionEnvironmentIds":{}}',
      },
    ]);
    const columns = sqlite("SELECT m.name AS tbl, p.name AS col FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY 1, p.cid");

    await host.serve.stop();
    host = await startHost();
    await host.db.ensureDefaultWorkspace();
    await expect(host.db.loadSettings()).resolves.toEqual(host.db.DEFAULT_SETTINGS);
    expect(sqlite("SELECT * FROM workspaces")).toEqual(first.workspaces);
    expect(sqlite("SELECT * FROM settings")).toEqual(first.settings);
    expect(sqlite("SELECT m.name AS tbl, p.name AS col FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY 1, p.cid")).toEqual(columns);
  });
});

describe("a host killed while a folder is being deleted", () => {
  // Where each kill falls: after this many folder rows were deleted (of 1,001),
  // drawn anew on each run from a range of the walk; the last run kills the
  // host just after the commit was answered.
  const killPoints: Array<[number, number] | "after commit"> = [[1, 20], [200, 450], [500, 800], [900, 1001], "after commit"];

  it("leaves the subtree whole or gone, never partial, and a committed delete gone", { timeout: 180_000 }, async () => {
    const rootId = "big-collection";
    const whole = { folders: FOLDERS + 1, requests: REQUESTS };
    const gone = { folders: 0, requests: 0 };
    let host = current ?? (await startHost());
    await host.db.ensureDefaultWorkspace();

    for (const point of killPoints) {
      if (subtreeCounts(rootId).folders === 0) await host.db.importCollectionGraph(bigSubtree(host.model, rootId));
      expect(subtreeCounts(rootId)).toEqual(whole);

      const killAfter = point === "after commit" ? Infinity : point[0] + Math.floor(Math.random() * (point[1] - point[0] + 1));
      const where = point === "after commit" ? "after the commit" : `after ${killAfter} folder deletes`;
      let deleted = 0;
      let commitSent = false;
      onSent = (body) => {
        if (body.includes('"query":"COMMIT"')) commitSent = true;
      };
      const underWay = new Promise<void>((resolve) => {
        onAnswered = (body) => {
          if (body.includes("DELETE FROM collections") && ++deleted >= killAfter) resolve();
        };
      });
      const deletion = host.db.deleteFolderRow(rootId).then(
        () => "finished",
        () => "failed",
      );
      if (point === "after commit") {
        expect(await deletion).toBe("finished");
      } else {
        expect(await Promise.race([underWay.then(() => "under way"), deletion]), where).toBe("under way");
      }
      await host.serve.kill();
      const killedBeforeCommit = !commitSent;
      onSent = onAnswered = null;
      await deletion;

      host = await startHost();
      // The restarted host opens the file (recovering its journal) before sqlite3 reads it.
      await host.db.ensureDefaultWorkspace();
      expect(sqlite("PRAGMA integrity_check"), where).toEqual([{ integrity_check: "ok" }]);
      const counts = subtreeCounts(rootId);
      if (point === "after commit") expect(counts, where).toEqual(gone);
      else if (killedBeforeCommit) expect(counts, where).toEqual(whole);
      else expect([whole, gone], where).toContainEqual(counts);
      // No folder may point at a parent that is gone.
      expect(sqlite("SELECT id FROM collections c WHERE parent_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM collections p WHERE p.id = c.parent_id)"), where).toEqual([]);
    }
  });
});
