// The page's own work per load-test request: the engine (`runLoadTest`, 100
// VUs, a concurrency cap of 100) against a stand-in host that answers every
// call at once with the reply `execute_request` gives for the load-test
// server's two-byte 200, beside a bare loop of the same host calls (100 at a
// time, the payload built once, nothing recorded) in the same run. Neither a
// host nor a network is involved, so the figures are the page's CPU alone:
// the transport's JSON both ways, and for the engine its payload, metrics and
// schedule. Prints requests per second and CPU per request of each and the
// ratio engine / bare loop.
// Run from the repository root:
//   node bench/loadtest-page.mjs [seconds] [rounds]
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";
import { MemoryStorage } from "../e2e/support/node-page.mjs";
import { median } from "./support.mjs";

process.env.NODE_ENV = "production";
const root = fileURLToPath(new URL("..", import.meta.url));
const [SECONDS = 5, ROUNDS = 3] = process.argv.slice(2).map(Number);
const IN_FLIGHT = 100;
const GOAL_RATIO = 2;
const URL_OF_SERVER = "http://127.0.0.1:9/ok";

const REPLY = JSON.stringify({
  ok: true,
  value: {
    status: 200,
    status_text: "OK",
    headers: { connection: "keep-alive", "content-length": "2", "content-type": "text/plain", date: new Date().toUTCString(), "keep-alive": "timeout=5" },
    set_cookies: [],
    final_url: URL_OF_SERVER,
    body: "ok",
    size_bytes: 2,
    duration_ms: 1,
    timing: { total_ms: 1, dns_ms: null, connect_ms: 0, ttfb_ms: 1 },
    error: null,
    request_method: "GET",
  },
});

// The transport reads ok, status, headers.get() and text(); each answer comes on a later turn, as a socket's would.
globalThis.fetch = (_input, init) =>
  new Promise((resolve) => {
    JSON.parse(init.body);
    setImmediate(() => resolve({ ok: true, status: 200, headers: { get: (name) => (name === "Content-Length" ? String(REPLY.length) : null) }, text: async () => REPLY }));
  });
Object.defineProperty(globalThis, "location", { value: { origin: "http://127.0.0.1:1", search: "?token=bench", href: "http://127.0.0.1:1/?token=bench" }, configurable: true });
globalThis.localStorage = new MemoryStorage();

const { module: page } = await runnerImport(`${root}bench/loadtest-modules.ts`, { root, configFile: false, logLevel: "error" });

function timed(work) {
  return async () => {
    const cpu = process.cpuUsage();
    const started = performance.now();
    const requests = await work();
    const wall = performance.now() - started;
    const used = process.cpuUsage(cpu);
    return { rps: requests / (wall / 1000), cpuUsPerRequest: (used.user + used.system) / requests };
  };
}

const engine = timed(async () => {
  const config = { ...page.applyLoadTestPreset(page.defaultLoadTestConfig(), "load"), url: URL_OF_SERVER, virtualUsers: IN_FLIGHT, maxConcurrency: IN_FLIGHT, durationSec: SECONDS };
  const final = await page.runLoadTest({ config, signal: new AbortController().signal, variables: {}, onUpdate: () => {} });
  if (final.metrics.errorCount > 0) throw new Error(`the engine counted ${final.metrics.errorCount} errors`);
  return final.metrics.totalRequests;
});

const bare = timed(async () => {
  const payload = { method: "GET", url: URL_OF_SERVER, headers: [], body_type: "none", timeout_ms: 30000, ignore_ssl: false };
  const ends = performance.now() + SECONDS * 1000;
  let count = 0;
  const loop = async () => {
    while (performance.now() < ends) {
      await page.executeRequest(payload);
      count += 1;
    }
  };
  await Promise.all(Array.from({ length: IN_FLIGHT }, loop));
  return count;
});

const runs = { engine: [], bare: [] };
for (let round = 0; round < ROUNDS; round += 1) {
  runs.bare.push(await bare());
  runs.engine.push(await engine());
}
const fixed = (value, places = 1) => value.toFixed(places);
const range = (values) => `${fixed(Math.min(...values))}–${fixed(Math.max(...values))}`;
console.log(`page work per load-test request: ${IN_FLIGHT} in flight for ${SECONDS} s against an instant stand-in host, ${ROUNDS} rounds`);
for (const [name, label] of [["bare", "bare host calls"], ["engine", "load-test engine"]]) {
  const rps = runs[name].map((run) => run.rps);
  const cpu = runs[name].map((run) => run.cpuUsPerRequest);
  console.log(`  ${label}: ${fixed(median(rps), 0)} req/s (${range(rps)}), CPU ${fixed(median(cpu))} µs per request (${range(cpu)})`);
}
const ratio = median(runs.engine.map((run) => run.cpuUsPerRequest)) / median(runs.bare.map((run) => run.cpuUsPerRequest));
console.log(`  CPU per request, engine / bare calls: ${fixed(ratio, 2)}   goal <= ${GOAL_RATIO}: ${ratio <= GOAL_RATIO ? "met" : "NOT met"}`);
