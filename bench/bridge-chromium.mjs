// The transport half of bench/bridge.py: the same loop of awaited `invoke`
// calls as the desktop half, made by a page in Debian's chromium over the
// test transport of `korvane --serve` (the request the page's test transport
// sends: POST /ipc/invoke with the token, the reply's JSON read), with the
// host's CPU time over each loop read from /proc.
//
//   node bench/bridge-chromium.mjs CALLS [EXECUTE_URL]
//
// Prints one JSON object of the same shape as build/bench/bridge_bench.
import { readFileSync } from "node:fs";
import { launchChromium } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";

const calls = Number(process.argv[2] ?? 2000);
const executeUrl = process.argv[3] ?? "";
const DATABASE = "sqlite:bench.db";

// utime + stime of every thread of the process, in ms.
function processCpuMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  // Fields 14 and 15 of the line; the slice starts at field 3. Clock ticks of 1/100 s.
  return (Number(fields[11]) + Number(fields[12])) * 10;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const cases = [
  { name: "app version (answered on the main thread)", command: "plugin:app|version", args: {} },
  { name: "sql select 1 (connection thread)", command: "plugin:sql|select", args: { db: DATABASE, query: "SELECT 1", values: [] } },
];
if (executeUrl) {
  cases.push({
    name: "execute_request GET (dispatcher task)",
    command: "execute_request",
    args: { payload: { method: "GET", url: executeUrl, headers: [], body_type: "none", ignore_ssl: false } },
  });
}

const host = await startServeHost();
const browser = await launchChromium();
try {
  const context = await browser.newContext();
  const page = await context.newPage();
  // A document of the host's own origin that runs no script of its own.
  await page.goto(new URL("/splash-sun.svg", host.url).href);
  const loop = async ({ token, command, args, count, warmUp }) => {
    const invoke = async (cmd, callArgs) => {
      const response = await fetch("/ipc/invoke", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Korvane-Token": token },
        body: JSON.stringify({ cmd, args: callArgs, window: "main" }),
      });
      const body = await response.json();
      if (!response.ok || !body.ok) throw new Error(`${cmd}: ${response.status} ${JSON.stringify(body)}`);
      return body.value;
    };
    for (let i = 0; i < warmUp; ++i) await invoke(command, args);
    const start = performance.now();
    for (let i = 0; i < count; ++i) await invoke(command, args);
    return performance.now() - start;
  };
  await page.evaluate(loop, { token: host.token, command: "plugin:sql|load", args: { db: DATABASE }, count: 1, warmUp: 0 });

  const results = [];
  for (const entry of cases) {
    await sleep(300);
    const before = processCpuMs(host.pid);
    const wall = await page.evaluate(loop, { token: host.token, command: entry.command, args: entry.args, count: calls, warmUp: 50 });
    const hostCpu = processCpuMs(host.pid) - before;
    results.push({ name: entry.name, command: entry.command, calls, wall_ms: wall, host_cpu_ms: hostCpu });
  }
  const idleSeconds = 3;
  const idleBefore = processCpuMs(host.pid);
  await sleep(idleSeconds * 1000);
  const idleCpu = processCpuMs(host.pid) - idleBefore;
  console.log(JSON.stringify({ cases: results, idle_seconds: idleSeconds, idle_host_cpu_ms: idleCpu }));
} finally {
  await browser.close();
  await host.stop();
}
