// Load-test throughput: the engine with 100 requests in flight for 30 s
// against a loopback server, beside `ab -c 100` (a new connection per
// request, as execute_request makes) and `wrk -c 100` (keep-alive, the
// ceiling of the server) against the same server in the same run.
// Run from the repository root after building the host:
//   node bench/loadtest.mjs [seconds] [--node-fetch]     (KORVANE_BINARY picks another host)
// The page's modules run in Node here and reach the host over the test
// transport; --node-fetch carries it with Node's own fetch instead of a plain
// keep-alive client (lean-fetch.mjs).
import { spawn, spawnSync } from "node:child_process";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";
import { startServeHost } from "../e2e/support/host.mjs";
import { MemoryStorage, pointPageAt } from "../e2e/support/node-page.mjs";
import { leanFetch } from "./lean-fetch.mjs";

process.env.NODE_ENV = "production";
const root = fileURLToPath(new URL("..", import.meta.url));
const args = process.argv.slice(2);
const SECONDS = Number(args.find((arg) => /^\d+$/.test(arg)) ?? 30);
const NODE_FETCH = args.includes("--node-fetch");
const IN_FLIGHT = 100;
const GOAL_RATIO = 1 / 3;
const GOAL_P50_MS = 2;

const { module: engine } = await runnerImport(`${root}bench/loadtest-modules.ts`, { root, configFile: false, logLevel: "error" });

const serverProcess = spawn(process.execPath, [`${root}bench/loadtest-server.mjs`], { stdio: ["ignore", "pipe", "inherit"] });
const origin = await new Promise((resolve) => createInterface({ input: serverProcess.stdout }).once("line", resolve));
const url = `${origin}/ok`;

function runTool(command, args) {
  const result = spawnSync(command, args, { encoding: "utf8", maxBuffer: 16 << 20 });
  if (result.status !== 0) throw new Error(`${command} failed (${result.status}): ${result.stderr || result.stdout}`);
  return result.stdout;
}

function ab() {
  // -n is only an upper bound; -t ends the run.
  const out = runTool("ab", ["-q", "-r", "-c", String(IN_FLIGHT), "-t", String(SECONDS), "-n", "50000000", url]);
  const rps = Number(/Requests per second:\s+([\d.]+)/.exec(out)?.[1]);
  const p50 = Number(/^\s+50%\s+(\d+)/m.exec(out)?.[1]);
  const failed = Number(/Failed requests:\s+(\d+)/.exec(out)?.[1] ?? 0);
  return { rps, p50, failed };
}

function wrk() {
  const out = runTool("wrk", ["-t", "2", "-c", String(IN_FLIGHT), "-d", `${SECONDS}s`, "--latency", url]);
  const rps = Number(/Requests\/sec:\s+([\d.]+)/.exec(out)?.[1]);
  const match = /^\s+50%\s+([\d.]+)(us|ms|s)/m.exec(out);
  const p50 = match ? Number(match[1]) * { us: 0.001, ms: 1, s: 1000 }[match[2]] : Number.NaN;
  return { rps, p50 };
}

async function ours() {
  const config = {
    ...engine.applyLoadTestPreset(engine.defaultLoadTestConfig(), "load"),
    url,
    virtualUsers: IN_FLIGHT,
    maxConcurrency: IN_FLIGHT,
    durationSec: SECONDS,
  };
  const cpu = process.cpuUsage();
  const final = await engine.runLoadTest({ config, signal: new AbortController().signal, variables: {}, onUpdate: () => {} });
  const used = process.cpuUsage(cpu);
  const m = final.metrics;
  return {
    rps: m.totalRequests / (final.elapsedMs / 1000),
    p50: m.p50Ms,
    p95: m.p95Ms,
    errors: m.errorCount,
    total: m.totalRequests,
    statusCounts: m.statusCounts,
    firstError: final.errors[0]?.message,
    pageCpuPct: ((used.user + used.system) / 1000 / final.elapsedMs) * 100,
  };
}

const host = await startServeHost();
try {
  pointPageAt(host);
  // Before the first host call, which picks the transport and its fetch.
  if (!NODE_FETCH) globalThis.fetch = leanFetch();
  globalThis.localStorage = new MemoryStorage();
  const fixed = (value, places = 1) => (Number.isFinite(value) ? value.toFixed(places) : "n/a");
  console.log(`${IN_FLIGHT} in flight for ${SECONDS} s against ${url}; the page's transport over ${NODE_FETCH ? "Node's fetch" : "a keep-alive client"}`);
  const abFigures = ab();
  console.log(`ab  -c ${IN_FLIGHT} (new connection each): ${fixed(abFigures.rps)} req/s, p50 ${abFigures.p50} ms, ${abFigures.failed} failed`);
  const ourFigures = await ours();
  console.log(
    `load test, ${IN_FLIGHT} VUs:          ${fixed(ourFigures.rps)} req/s, p50 ${ourFigures.p50} ms, p95 ${ourFigures.p95} ms, ` +
      `${ourFigures.errors} errors of ${ourFigures.total}, page CPU ${fixed(ourFigures.pageCpuPct, 0)} %`,
  );
  if (ourFigures.errors > 0) console.log(`  status counts ${JSON.stringify(ourFigures.statusCounts)}; first error: ${ourFigures.firstError}`);
  const wrkFigures = wrk();
  console.log(`wrk -c ${IN_FLIGHT} (keep-alive):         ${fixed(wrkFigures.rps)} req/s, p50 ${fixed(wrkFigures.p50, 2)} ms`);
  const ratio = ourFigures.rps / abFigures.rps;
  const p50Gap = ourFigures.p50 - abFigures.p50;
  console.log(`ratio load test / ab:  ${fixed(ratio, 2)}   goal >= ${fixed(GOAL_RATIO, 2)}: ${ratio >= GOAL_RATIO ? "met" : "NOT met"}`);
  console.log(`ratio load test / wrk: ${fixed(ourFigures.rps / wrkFigures.rps, 2)}   ratio ab / wrk: ${fixed(abFigures.rps / wrkFigures.rps, 2)}`);
  console.log(`p50 load test - ab:    ${fixed(p50Gap, 0)} ms   goal <= ${GOAL_P50_MS} ms: ${p50Gap <= GOAL_P50_MS ? "met" : "NOT met"}`);
} finally {
  await host.stop();
  serverProcess.kill("SIGTERM");
}
