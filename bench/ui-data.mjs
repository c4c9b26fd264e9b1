// Times the page's data layer against the real host: `collections/fetch` of
// 5,000 requests (about 2 KB each) and 500 folders plus building the sidebar's
// tree from them, and a reorder among 2,000 sibling folders; each beside the
// same SQL run by the sqlite3 shell.
// Run from the repository root after building the host:
//   node bench/ui-data.mjs [runs]        (KORVANE_BINARY picks another host)
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";
import { sqliteShell } from "../e2e/support/database.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { MemoryStorage, pointPageAt } from "../e2e/support/node-page.mjs";
import { median } from "./support.mjs";

// The page ships as a production build: without this the store's development checks
// (serialisability, immutability) walk the whole state on every action.
process.env.NODE_ENV = "production";
const root = fileURLToPath(new URL("..", import.meta.url));
const { module: page } = await runnerImport(`${root}bench/ui-data-modules.ts`, { root, configFile: false, logLevel: "error" });

const RUNS = Number(process.argv[2] ?? 5);
const FOLDERS = 500;
const COLLECTIONS = 50;
const REQUESTS = 5000;
const SIBLINGS = 2000;
const FETCH_GOAL_MS = 500;
const REORDER_GOAL_MS = 1000;

const host = await startServeHost();
try {
  pointPageAt(host);
  globalThis.localStorage = new MemoryStorage();
  const shell = (sql, ...flags) => sqliteShell(host.databaseFile, sql, flags);

  // The host creates and migrates the file on the first load.
  await page.db.ensureDefaultWorkspace();
  seed(shell);

  const fetchSql =
    "SELECT * FROM collections WHERE workspace_id = 'default-workspace' ORDER BY sort_order ASC;\n" +
    "SELECT r.* FROM requests r INNER JOIN collections c ON c.id = r.collection_id WHERE c.workspace_id = 'default-workspace' ORDER BY r.sort_order ASC;\n";

  const fetchTimes = [];
  const treeTimes = [];
  for (let run = 0; run <= RUNS; run++) {
    const store = page.createAppStore();
    const start = performance.now();
    await store.dispatch(page.collections.fetchCollections()).unwrap();
    const fetched = performance.now();
    const { folders, requests } = store.getState().collections;
    const tree = buildTree(folders, requests);
    const built = performance.now();
    if (folders.length !== FOLDERS || requests.length !== REQUESTS || tree.roots.length !== COLLECTIONS || tree.items.length !== REQUESTS) {
      throw new Error(`fetched ${folders.length} folders and ${requests.length} requests`);
    }
    // The first run warms the host's page cache and the module runner.
    if (run === 0) continue;
    fetchTimes.push(fetched - start);
    treeTimes.push(built - fetched);
  }
  const shellFetch = timed(RUNS, () => shell(fetchSql, "-json"));

  // Reorder: the last of 2,000 sibling folders moved before the first.
  const reorderTimes = [];
  const store = page.createAppStore();
  store.dispatch({ type: "workspaces/setActiveWorkspaceId", payload: "bench-reorder" });
  await store.dispatch(page.collections.fetchCollections()).unwrap();
  for (let run = 0; run <= RUNS; run++) {
    const siblings = store
      .getState()
      .collections.folders.filter((folder) => folder.parent_id === "sib-root")
      .sort((a, b) => a.sort_order - b.sort_order);
    const moved = siblings.at(-1);
    const start = performance.now();
    const order = await store.dispatch(page.collections.reorderFolder({ id: moved.id, parentId: "sib-root", beforeId: siblings[0].id })).unwrap();
    const took = performance.now() - start;
    if (order.length !== SIBLINGS || order[0].id !== moved.id) throw new Error("the reorder gave an unexpected order");
    if (run > 0) reorderTimes.push(took);
  }
  const reorderStatements = reorderSql(shell);
  const shellReorder = timed(RUNS, () => shell(reorderStatements));

  const fetchMedian = median(fetchTimes);
  const treeMedian = median(treeTimes);
  const reorderMedian = median(reorderTimes);
  console.log(`data layer against korvane --serve, median of ${RUNS} runs (ms)`);
  console.log(`  collections/fetch (${FOLDERS} folders, ${REQUESTS} requests of ~2 KB)`);
  console.log(`    fetch ${fmt(fetchMedian)} + tree ${fmt(treeMedian)} = ${fmt(fetchMedian + treeMedian)}   sqlite3 shell ${fmt(shellFetch)}   ratio ${(fetchMedian / shellFetch).toFixed(2)}   goal < ${FETCH_GOAL_MS}: ${fetchMedian + treeMedian < FETCH_GOAL_MS ? "met" : "MISSED"}`);
  console.log(`  reorder among ${SIBLINGS} siblings (one statement, one host call)`);
  console.log(`    reorderFolder ${fmt(reorderMedian)}   sqlite3 shell ${fmt(shellReorder)}   ratio ${(reorderMedian / shellReorder).toFixed(2)}   goal < ${REORDER_GOAL_MS}: ${reorderMedian < REORDER_GOAL_MS ? "met" : "MISSED"}`);
} finally {
  await host.stop();
}

function seed(shell) {
  // Rows about 2 KB: a few headers and a 1,800-character body.
  shell(`
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${FOLDERS - 1})
INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at)
SELECT 'f-' || i, 'default-workspace', CASE WHEN i < ${COLLECTIONS} THEN NULL ELSE 'f-' || (i % ${COLLECTIONS}) END, 'Folder ' || i, i, 1, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${REQUESTS - 1})
INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, is_favorite, sort_order, created_at, updated_at)
SELECT 'r-' || i, 'f-' || (i % ${FOLDERS}), 'Request ' || i, 'POST', 'http://127.0.0.1:9/api/items/' || i,
  '[{"id":"h1","key":"Accept","value":"application/json","enabled":true},{"id":"h2","key":"X-Trace","value":"' || hex(randomblob(16)) || '","enabled":true}]',
  '[{"id":"p1","key":"page","value":"1","enabled":true}]', 'json', '{"data":"' || substr(hex(randomblob(900)), 1, 1800) || '"}',
  'none', '{"type":"none"}', 0, i, 1, 1 FROM n;
INSERT INTO workspaces (id, name, created_at) VALUES ('bench-reorder', 'Reorder', 2);
INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES ('sib-root', 'bench-reorder', NULL, 'Siblings', 0, 1, 1);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${SIBLINGS - 1})
INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at)
SELECT 'sib-' || i, 'bench-reorder', 'sib-root', 'Sibling ' || i, i, 1, 1 FROM n;
COMMIT;
`);
  const [{ bytes }] = JSON.parse(shell("SELECT AVG(length(headers_json) + length(params_json) + length(body_json) + length(url) + length(name)) AS bytes FROM requests;", "-json"));
  if (bytes < 1900 || bytes > 2300) throw new Error(`requests of ${bytes} bytes, not about 2 KB`);
}

// The statement moveFolderRow sends, with the values written as literals.
function reorderSql(shell) {
  const ids = shell("SELECT id FROM collections WHERE parent_id = 'sib-root' ORDER BY sort_order ASC, created_at ASC;").trim().split("\n");
  const values = [`'${ids.at(-1)}'`, "'sib-root'", `'${ids[0]}'`, String(Date.now())];
  return `${page.MOVE_FOLDER_SQL.replace(/\?([1-4])/g, (_, index) => values[index - 1])};\n`;
}

// The sidebar's view of the lists: each parent's folders then its requests,
// sorted by sort_order then created_at, and the flat list's folder paths.
function buildTree(folders, requests) {
  const bySortOrder = (a, b) => a.sort_order - b.sort_order || a.created_at - b.created_at;
  const childFolders = new Map();
  const childRequests = new Map();
  for (const folder of folders) push(childFolders, folder.parent_id, folder);
  for (const request of requests) push(childRequests, request.collection_id, request);
  for (const list of childFolders.values()) list.sort(bySortOrder);
  for (const list of childRequests.values()) list.sort(bySortOrder);
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const paths = new Map();
  const pathOf = (id) => {
    if (paths.has(id)) return paths.get(id);
    const names = [];
    const seen = new Set();
    for (let folder = byId.get(id); folder && !seen.has(folder.id); folder = byId.get(folder.parent_id)) {
      seen.add(folder.id);
      names.unshift(folder.name);
    }
    const path = names.join(" / ");
    paths.set(id, path);
    return path;
  };
  const node = (folder, seen) => {
    seen.add(folder.id);
    const children = (childFolders.get(folder.id) ?? []).filter((child) => !seen.has(child.id)).map((child) => node(child, seen));
    return { folder, children, requests: childRequests.get(folder.id) ?? [] };
  };
  const roots = (childFolders.get(null) ?? []).map((folder) => node(folder, new Set()));
  const items = requests.map((request) => ({
    id: request.id,
    name: request.name,
    method: request.method,
    url: request.url,
    folderId: request.collection_id,
    folderPath: request.collection_id ? pathOf(request.collection_id) : "",
  }));
  return { roots, items };
}

function push(map, key, value) {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

function timed(runs, work) {
  work();
  const times = [];
  for (let run = 0; run < runs; run++) {
    const start = performance.now();
    work();
    times.push(performance.now() - start);
  }
  return median(times);
}

function fmt(ms) {
  return ms.toFixed(1).padStart(7);
}
