// Load-test throughput: the engine at 1, 10, 50 and 100 users against a
// loopback server, beside `ab -c N` (a new connection per request, as
// execute_request makes) and `wrk -c N` (keep-alive, the ceiling of the
// server) against the same server in the same run, and a run with twice as
// many users as its concurrency cap, against requests the server holds for a
// moment, whose cap the server counts.
// Run from the repository root after building the host:
//   node bench/loadtest.mjs [seconds] [--users 1,10,50,100] [--rounds 3] [--before OLD/korvane] [--node-fetch]
// KORVANE_BINARY picks another host; --before runs another build in turns
// with it. At each number of users ab and each build take turns for a few
// rounds, so a change in the machine's load meets them alike; the ratios are
// each round's own, their median the figure. The page's
// modules run in Node here, in a child process per run, and reach the host
// over the test transport; --node-fetch carries it with Node's own fetch
// instead of a plain keep-alive client (lean-fetch.mjs).
import { spawn, spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { get } from "node:http";
import { loadavg } from "node:os";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { median } from "./support.mjs";

process.env.NODE_ENV = "production";
const root = fileURLToPath(new URL("..", import.meta.url));
const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : undefined;
};
const SECONDS = Number(args.find((arg, at) => /^\d+$/.test(arg) && !args[at - 1]?.startsWith("--")) ?? 10);
const ROUNDS = Number(option("--rounds") ?? 3);
const USERS = (option("--users") ?? "1,10,50,100").split(",").map(Number);
const BEFORE = option("--before");
const NODE_FETCH = args.includes("--node-fetch");
// Goals: at least this share of ab's rate at these numbers of users, and the p99 at the last within this factor of ab's.
const GOAL_RATIO = 1 / 3;
const GOAL_USERS = [1, 10, 50];
const GOAL_P99_USERS = 50;
const GOAL_P99_FACTOR = 2;
// The cap check: this many users under a cap of half as many.
const CAP_USERS = 100;
const CAP = 50;
const HOLD_MS = 20;

if (args[0] === "--run") await runOnce(JSON.parse(args[1]));
else await compare();

// One load test in this process, against a host of its own; prints its figures as one JSON line.
async function runOnce({ url, users, cap, seconds, binary }) {
  const { runnerImport } = await import("vite");
  const { startServeHost } = await import("../e2e/support/host.mjs");
  const { MemoryStorage, pointPageAt } = await import("../e2e/support/node-page.mjs");
  const { leanFetch } = await import("./lean-fetch.mjs");
  const { module: engine } = await runnerImport(`${root}bench/loadtest-modules.ts`, { root, configFile: false, logLevel: "error" });
  // Its diagnostic lines go to a file, as a desktop program's go to a terminal or the journal: read
  // through a pipe, each would wake this process, which is the page's.
  const host = await startServeHost({ errorToFile: true, ...(binary ? { binary } : {}) });
  try {
    pointPageAt(host);
    // Before the first host call, which picks the transport and its fetch.
    if (!NODE_FETCH) globalThis.fetch = leanFetch();
    globalThis.localStorage = new MemoryStorage();
    const config = {
      ...engine.applyLoadTestPreset(engine.defaultLoadTestConfig(), "load"),
      url,
      virtualUsers: users,
      maxConcurrency: cap,
      durationSec: seconds,
    };
    const hostCpu = processCpuMs(host.pid);
    const cpu = process.cpuUsage();
    const final = await engine.runLoadTest({ config, signal: new AbortController().signal, variables: {}, onUpdate: () => {} });
    const used = process.cpuUsage(cpu);
    const m = final.metrics;
    console.log(
      JSON.stringify({
        rps: m.totalRequests / (final.elapsedMs / 1000),
        p50: m.p50Ms,
        p99: m.p99Ms,
        errors: m.errorCount,
        total: m.totalRequests,
        statusCounts: m.statusCounts,
        firstError: final.errors[0]?.message,
        pageCpuPct: ((used.user + used.system) / 1000 / final.elapsedMs) * 100,
        hostCpuUsPerRequest: ((processCpuMs(host.pid) - hostCpu) * 1000) / Math.max(1, m.totalRequests),
      }),
    );
  } finally {
    await host.stop();
  }
}

// User and system time of a process in ms (clock ticks of 10 ms on Linux).
function processCpuMs(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) * 10;
}

function runTool(command, toolArgs) {
  const result = spawnSync(command, toolArgs, { encoding: "utf8", maxBuffer: 16 << 20 });
  if (result.status !== 0) throw new Error(`${command} failed (${result.status}): ${result.stderr || result.stdout}`);
  return result.stdout;
}

function ab(url, users) {
  // -n is only an upper bound; -t ends the run.
  const out = runTool("ab", ["-q", "-r", "-c", String(users), "-t", String(SECONDS), "-n", "50000000", url]);
  const rps = Number(/Requests per second:\s+([\d.]+)/.exec(out)?.[1]);
  const p50 = Number(/^\s+50%\s+(\d+)/m.exec(out)?.[1]);
  const p99 = Number(/^\s+99%\s+(\d+)/m.exec(out)?.[1]);
  const failed = Number(/Failed requests:\s+(\d+)/.exec(out)?.[1] ?? 0);
  return { rps, p50, p99, failed };
}

function wrk(url, users) {
  const out = runTool("wrk", ["-t", String(Math.min(2, users)), "-c", String(users), "-d", `${SECONDS}s`, "--latency", url]);
  const rps = Number(/Requests\/sec:\s+([\d.]+)/.exec(out)?.[1]);
  const p99 = /^\s+99%\s+([\d.]+)(us|ms|s)/m.exec(out);
  return { rps, p99: p99 ? Number(p99[1]) * { us: 0.001, ms: 1, s: 1000 }[p99[2]] : Number.NaN };
}

function ours(url, users, cap, binary) {
  const run = { url, users, cap, seconds: SECONDS, binary };
  const result = spawnSync(process.execPath, [fileURLToPath(import.meta.url), "--run", JSON.stringify(run), ...(NODE_FETCH ? ["--node-fetch"] : [])], {
    encoding: "utf8",
    maxBuffer: 16 << 20,
    stdio: ["ignore", "pipe", "inherit"],
  });
  if (result.status !== 0) throw new Error(`the load-test run failed (${result.status})`);
  return JSON.parse(result.stdout.trim().split("\n").at(-1));
}

// On a connection of its own: a kept-alive one may have been closed by the server during the run.
function peakAtServer(origin) {
  return new Promise((resolve, reject) => {
    get(`${origin}/peak`, { agent: false }, (response) => {
      let text = "";
      response.setEncoding("utf8");
      response.on("data", (chunk) => (text += chunk));
      response.on("end", () => resolve(Number(text)));
    }).on("error", reject);
  });
}

async function compare() {
  const serverProcess = spawn(process.execPath, [`${root}bench/loadtest-server.mjs`, String(HOLD_MS)], { stdio: ["ignore", "pipe", "inherit"] });
  const origin = await new Promise((resolve) => createInterface({ input: serverProcess.stdout }).once("line", resolve));
  const url = `${origin}/ok`;
  const fixed = (value, places = 1) => (Number.isFinite(value) ? value.toFixed(places) : "n/a");
  const builds = BEFORE ? [["before", BEFORE], ["this", undefined]] : [["this", undefined]];
  const verdicts = [];
  const verdict = (text, met) => {
    verdicts.push(`${text}: ${met ? "met" : "NOT met"}`);
    return met ? "met" : "NOT met";
  };
  try {
    console.log(`${SECONDS} s per run against ${url}; the page's transport over ${NODE_FETCH ? "Node's fetch" : "a keep-alive client"}; load ${loadavg().map((v) => v.toFixed(1)).join(" ")}`);
    for (const users of USERS) {
      console.log(`\n${users} users, ${ROUNDS} rounds of ab and each build in turn`);
      const abRuns = [];
      const runs = new Map(builds.map(([name]) => [name, []]));
      for (let round = 1; round <= ROUNDS; round += 1) {
        const abFigures = ab(url, users);
        abRuns.push(abFigures);
        console.log(`  ${round}: ab -c ${users} (new connection each) ${fixed(abFigures.rps)} req/s, p50 ${abFigures.p50} ms, p99 ${abFigures.p99} ms, ${abFigures.failed} failed`);
        for (const [name, binary] of builds) {
          const figures = ours(url, users, users, binary);
          runs.get(name).push({ ...figures, ratio: figures.rps / abFigures.rps, p99Factor: figures.p99 / Math.max(1, abFigures.p99) });
          console.log(
            `  ${round}: load test (${name}) ${fixed(figures.rps)} req/s (${fixed(figures.rps / abFigures.rps, 2)} of ab), p50 ${figures.p50} ms, p99 ${figures.p99} ms, ` +
              `${figures.errors} errors of ${figures.total}, page CPU ${fixed(figures.pageCpuPct, 0)} %, host CPU ${fixed(figures.hostCpuUsPerRequest, 0)} µs per request`,
          );
          if (figures.errors > 0) console.log(`     status counts ${JSON.stringify(figures.statusCounts)}; first error: ${figures.firstError}`);
        }
      }
      const wrkFigures = wrk(url, users);
      const abRps = median(abRuns.map((run) => run.rps));
      console.log(`  medians: ab ${fixed(abRps)} req/s, p99 ${median(abRuns.map((run) => run.p99))} ms; wrk -c ${users} (keep-alive) ${fixed(wrkFigures.rps)} req/s, ab / wrk ${fixed(abRps / wrkFigures.rps, 2)}`);
      for (const [name] of builds) {
        const mine = runs.get(name);
        const ratio = median(mine.map((run) => run.ratio));
        const ratioGoal = GOAL_USERS.includes(users) ? `   goal >= ${fixed(GOAL_RATIO, 2)}: ${verdict(`${name}, ${users} users, rate`, ratio >= GOAL_RATIO)}` : "";
        console.log(
          `  medians: load test (${name}) ${fixed(median(mine.map((run) => run.rps)))} req/s, p99 ${median(mine.map((run) => run.p99))} ms, ` +
            `host CPU ${fixed(median(mine.map((run) => run.hostCpuUsPerRequest)), 0)} µs per request; ratio to ab ${fixed(ratio, 2)}${ratioGoal}`,
        );
        if (users === GOAL_P99_USERS) {
          const factor = median(mine.map((run) => run.p99Factor));
          console.log(`           p99 / ab's ${fixed(factor, 2)}   goal <= ${GOAL_P99_FACTOR}: ${verdict(`${name}, ${users} users, p99`, factor <= GOAL_P99_FACTOR)}`);
        }
      }
    }
    console.log(`\n${CAP_USERS} users under a concurrency cap of ${CAP}, each request held ${HOLD_MS} ms at the server`);
    for (const [name, binary] of builds) {
      await peakAtServer(origin);
      const figures = ours(`${origin}/hold`, CAP_USERS, CAP, binary);
      const peak = await peakAtServer(origin);
      console.log(
        `  load test (${name}): ${fixed(figures.rps)} req/s, ${figures.errors} errors, at most ${peak} requests at once at the server   goal <= ${CAP}: ${verdict(`${name}, cap`, peak <= CAP)}`,
      );
    }
    console.log(`\nload at the end ${loadavg().map((v) => v.toFixed(1)).join(" ")}`);
    for (const line of verdicts) console.log(line);
  } finally {
    serverProcess.kill("SIGTERM");
  }
}
