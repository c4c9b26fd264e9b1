// Times the project reader and writer against the real host: a workspace of
// 5,000 requests in 100 folders written with serializeWorkspaceDir and read
// with parseWorkspaceDir, through `korvane --serve`, beside the same files
// written (temporary file, fsync, rename, as the host does; one after another
// and 16 in flight) and read (list, read, JSON.parse) by Node's own fs in the
// same run.
// Run from the repository root after building the host:
//   node bench/project.mjs [runs]        (KORVANE_BINARY picks another host)
import { rmSync } from "node:fs";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";
import { startServeHost } from "../e2e/support/host.mjs";
import { pointPageAt } from "../e2e/support/node-page.mjs";
import { median, nodeAtomicWrite, nodeReadRequests } from "./support.mjs";

const root = fileURLToPath(new URL("..", import.meta.url));
const { module: projects } = await runnerImport(`${root}ui/projects/index.ts`, { root, configFile: false, logLevel: "error" });
const { module: model } = await runnerImport(`${root}ui/foundation/model/index.ts`, { root, configFile: false, logLevel: "error" });

const RUNS = Number(process.argv[2] ?? 3);
const FOLDERS = 100;
const REQUESTS = 5000;
const READ_GOAL_MS = 2000;
const WRITE_GOAL_MS = 5000;

function buildGraph(rootPath) {
  const folders = [];
  for (let f = 0; f < FOLDERS; f++) {
    const relativePath = `collections/Folder ${f}`;
    const requests = [];
    for (let r = 0; r < REQUESTS / FOLDERS; r++) {
      const draft = {
        ...model.createRequestDraft(`Request ${f}-${r}`),
        method: "POST",
        url: `{{baseUrl}}/api/v1/folder-${f}/items/${r}?expand=owner`,
        headers: [
          { id: `h${r}a`, key: "Content-Type", value: "application/json", enabled: true },
          { id: `h${r}b`, key: "Authorization", value: "Bearer {{token}}", enabled: true },
        ],
        params: [{ id: `p${r}`, key: "page", value: String(r), enabled: true }],
        bodyType: "json",
        body: JSON.stringify({ name: `item ${r}`, tags: ["a", "b"], note: "x".repeat(200) }, null, 2),
      };
      const request = projects.requestDraftToZelk(draft, { seq: r });
      requests.push({ id: request.id, name: request.name, relativePath: `${relativePath}/${request.name}.zelk`, request });
    }
    folders.push({ id: `fld_${f}`, name: `Folder ${f}`, relativePath, seq: f, meta: { id: `fld_${f}`, name: `Folder ${f}`, seq: f }, folders: [], requests });
  }
  return {
    source: { kind: "filesystem", rootPath, syncStatus: "synced", lastSyncedAt: Date.now() },
    workspace: { version: 1, id: "col_bench", name: "Bench" },
    collectionsRoot: { id: "fld_root", name: "collections", relativePath: "collections", seq: 0, meta: {}, folders, requests: [] },
    environments: [],
  };
}

/** The same files the writer made, as path → text, to write them again with Node. */
function filesOf(graph) {
  const files = [["workspace.json", projects.serializeJson(graph.workspace)]];
  for (const folder of graph.collectionsRoot.folders) {
    files.push([`${folder.relativePath}/_folder.json`, projects.serializeJson(folder.meta)]);
    for (const node of folder.requests) files.push([node.relativePath, projects.serializeJson(projects.requestFileDocument(node.request))]);
  }
  return files;
}

async function nodeWriteOne(rootPath, relative, text) {
  const path = join(rootPath, relative);
  await mkdir(join(path, ".."), { recursive: true });
  await nodeAtomicWrite(path, text);
}

// Node's own calls, awaited one after another.
async function nodeWrite(rootPath, files) {
  for (const [relative, text] of files) await nodeWriteOne(rootPath, relative, text);
}

// The same with `width` files in flight at once (libuv's four threads sync
// them), the way the host writes a batch side by side.
async function nodeWriteSideBySide(rootPath, files, width = 16) {
  let next = 0;
  const lane = async () => {
    while (next < files.length) {
      const [relative, text] = files[next++];
      await nodeWriteOne(rootPath, relative, text);
    }
  };
  await Promise.all(Array.from({ length: width }, lane));
}

const range = (values) => `${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)} ms (median ${median(values).toFixed(0)})`;

const host = await startServeHost();
try {
  pointPageAt(host);
  const fs = projects.createHostGitNativeFs();
  const times = { write: [], read: [], nodeWrite: [], nodeSideWrite: [], nodeRead: [] };
  for (let run = 0; run <= RUNS; run++) {
    const hostRoot = join(host.home, `host-${run}`, "korvane");
    const nodeRoot = join(host.home, `node-${run}`, "korvane");
    const graph = buildGraph(hostRoot);
    let start = performance.now();
    await projects.serializeWorkspaceDir(fs, graph);
    const wrote = performance.now() - start;
    start = performance.now();
    const read = await projects.parseWorkspaceDir(fs, hostRoot);
    const readMs = performance.now() - start;
    const count = read.collectionsRoot.folders.reduce((sum, folder) => sum + folder.requests.length, 0);
    if (count !== REQUESTS) throw new Error(`read ${count} requests`);

    const files = filesOf(graph);
    start = performance.now();
    await nodeWrite(nodeRoot, files);
    const nodeWrote = performance.now() - start;
    start = performance.now();
    if ((await nodeReadRequests(nodeRoot)) !== REQUESTS) throw new Error("node read a different count");
    const nodeReadMs = performance.now() - start;
    const sideRoot = join(host.home, `node-side-${run}`, "korvane");
    start = performance.now();
    await nodeWriteSideBySide(sideRoot, files);
    const nodeSideWrote = performance.now() - start;
    for (const folder of [`host-${run}`, `node-${run}`, `node-side-${run}`]) rmSync(join(host.home, folder), { recursive: true, force: true });
    // The first run warms the module runner and the host's caches.
    if (run === 0) continue;
    times.write.push(wrote);
    times.read.push(readMs);
    times.nodeWrite.push(nodeWrote);
    times.nodeSideWrite.push(nodeSideWrote);
    times.nodeRead.push(nodeReadMs);
  }
  console.log(`project of ${REQUESTS} requests in ${FOLDERS} folders, ${RUNS} runs`);
  console.log(`  write through the host: ${range(times.write)}   goal < ${WRITE_GOAL_MS} ms`);
  console.log(`  write by Node's fs:     ${range(times.nodeWrite)}   ratio ${(median(times.write) / median(times.nodeWrite)).toFixed(2)}x   (one file after another)`);
  console.log(`  write by Node's fs:     ${range(times.nodeSideWrite)}   ratio ${(median(times.write) / median(times.nodeSideWrite)).toFixed(2)}x   (16 files in flight)`);
  console.log(`  read through the host:  ${range(times.read)}   goal < ${READ_GOAL_MS} ms`);
  console.log(`  read by Node's fs:      ${range(times.nodeRead)}   ratio ${(median(times.read) / median(times.nodeRead)).toFixed(2)}x`);
} finally {
  await host.stop();
}
