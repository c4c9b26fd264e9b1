// Per-send overhead of the send pipeline: 1,000 sequential `request/send` of a
// saved request (folder headers and auth inherited, cookie jar, history row
// written in a batch, network log; no scripts) against a loopback server,
// beside the same 1,000 `execute_request` calls made directly through the
// test transport; then the
// shipped page in chromium sending the same request by its Send button, with
// the Timing view's http stage beside the host's `timing.total_ms`.
// Run from the repository root after building the host:
//   node bench/send.mjs [sends] [rounds]      (KORVANE_BINARY picks another host)
import { createServer } from "node:http";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";
import { startServeHost } from "../e2e/support/host.mjs";
import { listenOnLoopback } from "../e2e/support/loopback.mjs";
import { MemoryStorage, pointPageAt } from "../e2e/support/node-page.mjs";
import { measurePage } from "./send-page.mjs";
import { median } from "./support.mjs";

// As in the shipped page: the store's development checks stay off.
process.env.NODE_ENV = "production";
const root = fileURLToPath(new URL("..", import.meta.url));
// Style sheets that views bring along mean nothing in Node; each loads as an empty module.
const noStyleSheets = {
  name: "bench-no-style-sheets",
  enforce: "pre",
  resolveId: (id) => (id.endsWith(".css") ? "\0bench-style-sheet" : null),
  load: (id) => (id === "\0bench-style-sheet" ? "export default '';" : null),
};
const { module: page } = await runnerImport(`${root}bench/send-modules.ts`, { root, configFile: false, logLevel: "error", plugins: [noStyleSheets] });

const SENDS = Number(process.argv[2] ?? 1000);
const ROUNDS = Number(process.argv[3] ?? 3);
const GOAL_MS = 1;

const server = createServer((request, response) => {
  request.resume();
  request.on("end", () => response.writeHead(200, { "content-type": "application/json" }).end('{"ok":true,"items":[1,2,3]}'));
});
const origin = await listenOnLoopback(server);

const host = await startServeHost();
try {
  pointPageAt(host);
  globalThis.localStorage = new MemoryStorage();
  await page.db.ensureDefaultWorkspace();

  const row = (key, value) => ({ id: key, key, value, enabled: true });
  const folders = [
    {
      id: "col", workspace_id: "default-workspace", parent_id: null, name: "API", sort_order: 0, created_at: 1, updated_at: 1,
      headers_json: JSON.stringify([row("X-Team", "platform")]),
      variables_json: JSON.stringify([row("base", origin)]),
      auth_type: "bearer",
      auth_json: JSON.stringify({ type: "bearer", bearer: { token: "t0ken" } }),
    },
  ];
  const saved = {
    ...page.createRequestDraft("List items"),
    url: "{{base}}/items",
    collectionId: "col",
    auth: { type: "inherit" },
    params: [row("page", "1")],
    headers: [row("Accept", "application/json")],
  };
  const initial = page.makeTestStore();
  const store = page.makeTestStore({ ...initial.getState(), collections: { ...initial.getState().collections, folders } });
  store.dispatch(page.initDraft({ tabId: "bench", request: saved }));

  // The same request as the pipeline puts it on the wire.
  const payload = page.buildRequestPayload(
    { ...saved, url: `${origin}/items`, auth: { type: "bearer", bearer: { token: "t0ken" } }, headers: [row("X-Team", "platform"), ...saved.headers] },
    { ignoreSsl: false, timeoutMs: 30_000, variables: {}, cookies: [] },
  );

  // Wall time and this process's CPU time (the page's own work; the host is another process).
  async function timed(count, once) {
    const cpu = process.cpuUsage();
    const started = performance.now();
    for (let i = 0; i < count; i += 1) await once(i);
    const used = process.cpuUsage(cpu);
    return { wall: performance.now() - started, cpu: (used.user + used.system) / 1000 };
  }
  const direct = (count) =>
    timed(count, async () => {
      const response = await page.executeRequest(payload);
      if (response.status !== 200) throw new Error(`direct call answered ${response.status}: ${response.error}`);
    });
  const pipeline = (count) =>
    timed(count, async () => {
      const action = await store.dispatch(page.sendRequest("bench"));
      if (action.meta.requestStatus !== "fulfilled") throw new Error(`send failed: ${action.error?.message}`);
    });
  // The call a history row would be on its own; a send's row now goes with others in one call.
  const db = await page.db.getDb();
  const historyInserts = (count) =>
    timed(count, (i) =>
      db.execute(
        "INSERT INTO history (id, request_id, method, url, status_code, duration_ms, response_size, request_snapshot_json, response_snapshot_json, created_at, workspace_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        [`bench-${Date.now()}-${i}`, null, "GET", origin, 200, 1, 1, "{}", "{}", Date.now(), "default-workspace"],
      ),
    );

  await direct(50);
  await pipeline(50);
  await historyInserts(50);
  const runs = { direct: [], pipeline: [], inserts: [] };
  for (let round = 0; round < ROUNDS; round += 1) {
    runs.direct.push(await direct(SENDS));
    runs.pipeline.push(await pipeline(SENDS));
    runs.inserts.push(await historyInserts(SENDS));
  }
  const perSend = (list, key) => median(list.map((run) => run[key])) / SENDS;
  const each = (key) => ({ direct: perSend(runs.direct, key), pipeline: perSend(runs.pipeline, key), insert: perSend(runs.inserts, key) });
  const wall = each("wall");
  const cpu = each("cpu");
  const overhead = wall.pipeline - wall.direct;
  const pageOverhead = cpu.pipeline - cpu.direct;
  const ms = (value) => `${value.toFixed(3)} ms`;
  console.log(`${SENDS} sends, median of ${ROUNDS} rounds, per send (wall / page CPU):`);
  console.log(`  execute_request direct:    ${ms(wall.direct)} / ${ms(cpu.direct)}`);
  console.log(`  request/send pipeline:     ${ms(wall.pipeline)} / ${ms(cpu.pipeline)}   ratio ${(wall.pipeline / wall.direct).toFixed(2)}`);
  console.log(`  history INSERT alone:      ${ms(wall.insert)} / ${ms(cpu.insert)}`);
  console.log(`pipeline overhead per send: ${ms(overhead)} wall, of it ${ms(pageOverhead)} the page's own work`);
  // The history rows go to the host in batches (one INSERT for the rows of about 50 ms of sends), so the
  // bare INSERT above is what the row would cost as a call of its own, not what a send now pays for it.
  console.log(`  a history row as a call of its own would add ${ms(cpu.insert)} of page CPU per send`);
  console.log(`goal (< ${GOAL_MS} ms of the page's own work per send): ${pageOverhead < GOAL_MS ? "met" : "NOT met"}`);

  // The shipped page in chromium: its own host, so the Node rounds' history rows stay out of it.
  const pageHost = await startServeHost();
  let shown;
  try {
    shown = await measurePage({ host: pageHost, origin, payload, sends: SENDS });
  } finally {
    await pageHost.stop();
  }
  console.log(`\nchromium, the page's Send button, ${SENDS} sends (${shown.sent} history rows stored${shown.errors.length ? `, page errors: ${shown.errors.join("; ")}` : ""}):`);
  console.log(`  per send, wall / main-thread busy:   ${ms(shown.pipeline.wall)} / ${ms(shown.pipeline.task)}`);
  console.log(`  execute_request from the page alone: ${ms(shown.direct.wall)} / ${ms(shown.direct.task)}   host timing.total_ms median ${shown.direct.total} ms`);
  console.log(`  page work per send over the call alone: ${ms(shown.pipeline.task - shown.direct.task)} main thread, ${ms(shown.pipeline.wall - shown.direct.wall)} wall`);
  const stageLine = (label, figures) => {
    const http = figures.Http;
    const total = figures.Total;
    return `  ${label} http stage ${http} ms, timing.total_ms ${total} ms, http − total ${http - total} ms, http/total ${(http / Math.max(total, 1)).toFixed(1)}`;
  };
  console.log("Timing view (whole milliseconds):");
  console.log(stageLine("first send:     ", shown.first));
  console.log(stageLine(`send ${String(SENDS).padEnd(6)}     `, shown.last));
  console.log(stageLine("warm, median of 51:", shown.warm));
  const warmOver = shown.warm.Http - shown.warm.Total;
  console.log(`goal (a warm send's http stage about 1 ms over timing.total_ms): ${warmOver <= 1 ? "met" : "NOT met"}; a first send's may add only the one-time load of the send code`);
} finally {
  await host.stop();
  await new Promise((resolve) => server.close(resolve));
}
