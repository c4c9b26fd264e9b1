// Times project sync against the real host on a workspace of 5,000 requests
// in 100 folders: one autosave of one request (the page's write: the file
// found by its path, compared with the text last read, the draft merged over
// it, written atomically), and the reload after one foreign edit (the host's
// file watch reports it, the watcher's 400 ms quiet period and the store's
// 50 ms delay pass, the files it reported are read again and the rows built
// anew; a change other than request files would read the whole folder). Beside
// each, in the same run, the same work by Node's own fs: read, parse, write
// a temporary file, fsync, rename; and fs.watch with the same delays, then a
// read of the reported file. A whole read of the project (the reload after a
// change other than request files) is timed beside Node's, for scale.
// Run from the repository root after building the host:
//   node bench/project-sync.mjs [runs]      (KORVANE_BINARY picks another host)
import { watch } from "node:fs";
import { mkdirSync, writeFileSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";
import { startServeHost } from "../e2e/support/host.mjs";
import { MemoryStorage, pointPageAt } from "../e2e/support/node-page.mjs";
import { median, nodeAtomicWrite, nodeReadRequests } from "./support.mjs";

const root = fileURLToPath(new URL("..", import.meta.url));
const load = async (path) => (await runnerImport(`${root}${path}`, { root, configFile: false, logLevel: "error" })).module;

const RUNS = Number(process.argv[2] ?? 5);
const FOLDERS = 100;
const REQUESTS = 5000;
const AUTOSAVE_GOAL_MS = 150;
const RELOAD_GOAL_MS = 2000;
const WATCH_DEBOUNCE_MS = 400;
const DISK_REFRESH_DELAY_MS = 50;

/**
 * Node has no EventSource; the page's test transport takes its host events
 * from one, so this small one reads the host's event stream with fetch.
 */
class StreamEventSource {
  constructor(url) {
    this.onmessage = null;
    void this.#read(url);
  }
  async #read(url) {
    const response = await fetch(url);
    const decoder = new TextDecoder();
    let buffered = "";
    for await (const chunk of response.body) {
      buffered += decoder.decode(chunk, { stream: true });
      let end;
      while ((end = buffered.indexOf("\n\n")) >= 0) {
        const block = buffered.slice(0, end);
        buffered = buffered.slice(end + 2);
        const data = block.split("\n").filter((line) => line.startsWith("data:")).map((line) => line.slice(5).trimStart()).join("\n");
        if (data) this.onmessage?.({ data });
      }
    }
  }
}

function request(f, r) {
  return {
    id: `req_${String(f * 1000 + r).padStart(16, "0")}`,
    name: `Request ${f}-${r}`,
    method: "POST",
    url: `{{baseUrl}}/api/v1/folder-${f}/items/${r}?expand=owner`,
    headers: [
      { key: "Authorization", value: "Bearer {{token}}", enabled: true },
      { key: "Content-Type", value: "application/json", enabled: true },
    ],
    query: [{ key: "page", value: String(r), enabled: true }],
    body: { type: "json", content: JSON.stringify({ name: `item ${r}`, tags: ["a", "b"], note: "x".repeat(200) }, null, 2) },
    auth: { type: "none" },
    scripts: { preRequest: "", postResponse: "", tests: "" },
    variables: [],
    tags: [],
    seq: r,
    createdAt: "2026-12-01T00:00:00.000Z",
    updatedAt: "2026-12-01T00:00:00.000Z",
  };
}

/** The project's files, written by Node without syncs: only the setting up. */
function makeProject(projectPath) {
  const workspace = join(projectPath, "korvane");
  mkdirSync(join(workspace, "environments"), { recursive: true });
  writeFileSync(join(workspace, "workspace.json"), JSON.stringify({ version: 1, id: "col_bench", name: "Bench" }));
  for (let f = 0; f < FOLDERS; f++) {
    const folder = join(workspace, "collections", `Folder ${f}`);
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, "_folder.json"), JSON.stringify({ id: `fld_${f}`, name: `Folder ${f}`, seq: f }));
    for (let r = 0; r < REQUESTS / FOLDERS; r++) writeFileSync(join(folder, `Request ${f}-${r}.zelk`), `${JSON.stringify(request(f, r), null, 4)}\n`);
  }
  return workspace;
}

/** Resolves with the time from `edit()` to the end of `reload()`, run after the watch's quiet period and delay. */
async function timeReload(subscribe, edit, reload) {
  let stop = () => {};
  const done = new Promise((resolve, reject) => {
    let start = 0;
    let timer = null;
    const onChange = () => {
      clearTimeout(timer);
      timer = setTimeout(async () => {
        try {
          await reload();
          resolve(performance.now() - start);
        } catch (failure) {
          reject(failure);
        } finally {
          stop();
        }
      }, WATCH_DEBOUNCE_MS + DISK_REFRESH_DELAY_MS);
    };
    subscribe(onChange).then((stopper) => {
      stop = stopper;
      start = performance.now();
      edit();
    }, reject);
  });
  return done;
}

const range = (values) => `${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)} ms (median ${median(values).toFixed(0)})`;

globalThis.EventSource = StreamEventSource;
globalThis.localStorage = new MemoryStorage();
const host = await startServeHost();
try {
  pointPageAt(host);
  const projects = await load("ui/projects/index.ts");
  const model = await load("ui/foundation/model/index.ts");
  const fs = projects.createHostGitNativeFs();
  const workspace = makeProject(join(host.home, "bench-project"));
  const nodeWorkspace = makeProject(join(host.home, "node-project"));
  const { rows } = await projects.readProject(fs, workspace, join(host.home, "bench-project"));
  if (rows.requests.length !== REQUESTS) throw new Error(`read ${rows.requests.length} requests`);

  const times = { save: [], nodeSave: [], reload: [], nodeReload: [], wholeRead: [], nodeWholeRead: [] };
  const target = rows.requests[2500];
  const draft = model.createRequestDraft(target.name);
  for (let run = 0; run <= RUNS; run++) {
    // One autosave of one request, as the store's write makes it.
    const edited = { ...draft, id: target.id, url: `{{baseUrl}}/edited/${run}` };
    let start = performance.now();
    const outcome = await projects.autoSaveRequest(fs, {
      request: edited,
      collectionId: target.collection_id,
      folders: rows.folders,
      workspaceRootPath: workspace,
      sourcePath: target.source_path,
    });
    const saved = performance.now() - start;
    if (outcome.kind !== "written") throw new Error(`the autosave answered ${outcome.kind}`);
    const nodePath = join(nodeWorkspace, target.source_path);
    start = performance.now();
    const onDisk = JSON.parse(await readFile(nodePath, "utf8"));
    await nodeAtomicWrite(nodePath, `${JSON.stringify({ ...onDisk, url: edited.url }, null, 4)}\n`);
    const nodeSaved = performance.now() - start;

    // The reload after one foreign edit, through the host's watch and the project watcher.
    const foreign = join(workspace, "collections", "Folder 7", "Request 7-7.zelk");
    // The paths the watcher reported go to the reload, as the store hands them on.
    const reported = new Set();
    const reloaded = await timeReload(
      async (onChange) => {
        const watcher = await projects.startKorvaneWatcher({
          workspaceRootPath: workspace,
          debounceMs: 0,
          onChange: (paths) => {
            for (const path of paths) reported.add(path);
            onChange();
          },
          onError: (message) => console.error(message),
        });
        return () => void watcher.stop();
      },
      () => writeFileSync(foreign, `${JSON.stringify({ ...request(7, 7), url: `{{baseUrl}}/foreign/${run}` }, null, 4)}\n`),
      async () => {
        const again = await projects.readProject(fs, workspace, join(host.home, "bench-project"), [...reported]);
        if (again.rows.requests.length !== REQUESTS) throw new Error("the reload lost requests");
        if (!again.rows.requests.some((row) => row.url === `{{baseUrl}}/foreign/${run}`)) throw new Error("the reload missed the edit");
      },
    );
    const nodeForeign = join(nodeWorkspace, "collections", "Folder 7", "Request 7-7.zelk");
    const nodeReported = new Set();
    const nodeReloaded = await timeReload(
      async (onChange) => {
        const watcher = watch(join(nodeWorkspace, "collections"), { recursive: true }, (_, name) => {
          nodeReported.add(join(nodeWorkspace, "collections", name));
          onChange();
        });
        return () => watcher.close();
      },
      () => writeFileSync(nodeForeign, `${JSON.stringify({ ...request(7, 7), url: `{{baseUrl}}/foreign/${run}` }, null, 4)}\n`),
      async () => {
        for (const path of nodeReported) JSON.parse(await readFile(path, "utf8"));
      },
    );
    // A whole read, for scale: what a reload costs when more than request files changed.
    start = performance.now();
    if ((await nodeReadRequests(nodeWorkspace)) !== REQUESTS) throw new Error("node read a different count");
    const nodeWholeRead = performance.now() - start;
    start = performance.now();
    await projects.readProject(fs, workspace, join(host.home, "bench-project"));
    const wholeRead = performance.now() - start;
    // The first run warms the module runner and the host's caches.
    if (run === 0) continue;
    times.save.push(saved);
    times.nodeSave.push(nodeSaved);
    times.reload.push(reloaded);
    times.nodeReload.push(nodeReloaded);
    times.wholeRead.push(wholeRead);
    times.nodeWholeRead.push(nodeWholeRead);
  }
  console.log(`project of ${REQUESTS} requests in ${FOLDERS} folders, ${RUNS} runs`);
  console.log(`  one autosave through the host:   ${range(times.save)}   goal < ${AUTOSAVE_GOAL_MS} ms`);
  console.log(`  the same write by Node's fs:     ${range(times.nodeSave)}   ratio ${(median(times.save) / median(times.nodeSave)).toFixed(1)}x`);
  console.log(`  reload after one foreign edit:   ${range(times.reload)}   goal < ${RELOAD_GOAL_MS} ms`);
  console.log(`  the same by Node's watch + read: ${range(times.nodeReload)}   ratio ${(median(times.reload) / median(times.nodeReload)).toFixed(1)}x`);
  console.log(`  a whole read of the project:     ${range(times.wholeRead)}   (a reload after other changes)`);
  console.log(`  a whole read by Node's fs:       ${range(times.nodeWholeRead)}   ratio ${(median(times.wholeRead) / median(times.nodeWholeRead)).toFixed(1)}x`);
} finally {
  await host.stop();
}
