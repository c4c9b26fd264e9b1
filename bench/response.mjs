// Times the response view in Debian's chromium against `korvane --serve`: a
// 10 MB and a 50 MB JSON response sent from the editor (URL typed, Send
// pressed) until its text first shows, until the pretty code view shows it
// and (10 MB) until the JSON tree does, the longest task of the page's thread
// from Send until a second after it was shown, the host's peak resident set
// during the exchange against the body's size, and the page's JS heap after.
// The floor of the first two is the same body fetched straight from the
// server by a blank page of the same chromium and pretty-printed there
// (JSON.parse, JSON.stringify(…, null, 2)), in the same turn; that of the tree
// and the heap is a 10 KB JSON response. Then a 50 MB text response, timed the
// same way, must leave the page alive and answering clicks. With --before,
// another build takes its turn before this one in every round (given more than once, each).
// Run from the repository root after `npm run build` and building the host:
//   node bench/response.mjs [runs] [--before OLD/korvane]...   (KORVANE_BINARY picks this build's host)
import { readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { launchChromium, VIEWPORT } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { listenOnLoopback } from "../e2e/support/loopback.mjs";
import { openBootedPage } from "../e2e/support/page.mjs";
import { median } from "./support.mjs";

const options = (name) => process.argv.flatMap((arg, at) => (arg === name && at + 1 < process.argv.length ? [process.argv[at + 1]] : []));
const RUNS = Number(process.argv[2] && !process.argv[2].startsWith("--") ? process.argv[2] : 3);
// Other builds (say, a copy of build/korvane made before a change) run in turns with this one.
const BEFORE = options("--before");
const FLOOR_RATIO_GOAL = 1.3;
const HOST_PEAK_GOAL = 3;
const TREE_GOAL_MS = 500;
const LONG_TASK_GOAL_MS = 100;
const fmtMs = (ms) => (Number.isNaN(ms) ? "  n/a   " : `${ms.toFixed(0).padStart(5)} ms`);
const fmtMb = (value) => (Number.isNaN(value) ? "  n/a   " : `${value.toFixed(1).padStart(5)} MB`);
const mb = (bytes) => `${(bytes / 2 ** 20).toFixed(0)} MB`;
const kb = (bytes) => `${(bytes / 1024).toFixed(0)} KB`;

/** A JSON object of about `bytes` bytes: a marker key first (so each run's body is told apart), then records. */
function jsonItems(bytes) {
  const items = [];
  let size = 0;
  for (let index = 0; size < bytes; index++) {
    const item = JSON.stringify({ id: index, name: `item ${index}`, active: index % 2 === 0, score: index * 1.5, tags: ["a", "b", String(index)], owner: { id: index % 97, email: `user${index % 97}@example.test` } });
    items.push(item);
    size += item.length + 1;
  }
  return `[${items.join(",")}]`;
}
const BODIES = { small: jsonItems(10 * 1024), large: jsonItems(10 * 1024 * 1024), huge: jsonItems(50 * 1024 * 1024) };
const TEXT_50MB = "x".repeat(99) + "\n";
const textBody = TEXT_50MB.repeat((50 * 1024 * 1024) / TEXT_50MB.length);

const server = createServer((request, response) => {
  const url = new URL(request.url ?? "/", "http://127.0.0.1");
  // The baseline's page, on the server's own origin, so its fetches need no CORS.
  if (url.pathname === "/blank") return void response.writeHead(200, { "content-type": "text/html" }).end("<!doctype html><title>baseline</title>");
  if (url.pathname === "/text") {
    response.writeHead(200, { "content-type": "text/plain" }).end(`marker-${url.searchParams.get("run")}\n${textBody}`);
    return;
  }
  const items = BODIES[url.pathname.slice(1)];
  if (!items) return void response.writeHead(404).end();
  response.writeHead(200, { "content-type": "application/json" }).end(`{"marker-${url.searchParams.get("run")}":true,"items":${items}}`);
});
const origin = await listenOnLoopback(server);

const browser = await launchChromium();
const builds = [...BEFORE.map((binary) => ({ name: "before", binary })), { name: "this build", binary: undefined }];
let host;
let runNumber = 0;
// The host's resident set when its peak was last reset: what the exchange adds is the peak over it.
let hostRestMb = NaN;
const loadAverage = () => readFileSync("/proc/loadavg", "utf8").split(" ")[0];
try {
  for (const build of builds) {
    build.host = await startServeHost({ binary: build.binary });
    host = build.host;
    // The first visit creates and seeds the database.
    await (await openPage()).context.close();
    build.runs = { small: [], large: [], raw: [], huge: [], rawHuge: [], text: [], rawText: [] };
  }
  const loads = [loadAverage()];
  // Each turn runs every build and the blank page on the same body, so a change in the load hits them alike.
  for (let run = 0; run < RUNS; run++) {
    for (const build of builds) {
      host = build.host;
      build.runs.small.push(await sendJson("small"));
      build.runs.large.push(await sendJson("large"));
      build.runs.raw.push(await fetchRaw("large", true));
      // A page that dies on the 50 MB body is counted, not fatal to the turns.
      build.runs.huge.push(await sendJson("huge", { tree: false }).catch((error) => ({ failure: error.message })));
      build.runs.rawHuge.push(await fetchRaw("huge", true));
      build.runs.text.push(await sendText());
      build.runs.rawText.push(await fetchRaw("text", false));
    }
    loads.push(loadAverage());
  }
  const figure = (list, key) => median(list.map((run) => run[key]).filter((value) => typeof value === "number" && !Number.isNaN(value)));
  const line = (label, list, key, format, baselineList, baselineKey, goal) => {
    const value = figure(list, key);
    const base = figure(baselineList, baselineKey);
    const ratio = value / base;
    let verdict = "";
    if (goal?.ms !== undefined) verdict = `   goal < ${goal.ms} ms: ${value < goal.ms ? "met" : "MISSED"}`;
    if (goal?.ratio !== undefined) verdict = `   goal ≤ ${goal.ratio}×: ${ratio <= goal.ratio ? "met" : "MISSED"}`;
    console.log(`    ${label.padEnd(38)} ${format(value)}   baseline ${format(base)}   ratio ${ratio.toFixed(2)}${verdict}`);
  };
  // The peak as read, and what the exchange added over the host's resident set before Send, against the body.
  const bodyLine = (label, list, bytes) => {
    const peak = figure(list, "hostPeakMb");
    const added = figure(list, "hostGrowthMb");
    const times = added / (bytes / 2 ** 20);
    console.log(`    ${label.padEnd(38)} ${fmtMb(peak)}   added ${fmtMb(added).trim()}, ${times.toFixed(2)}× the body   goal < ${HOST_PEAK_GOAL}×: ${times < HOST_PEAK_GOAL ? "met" : "MISSED"}`);
  };
  console.log(`response view, median of ${RUNS} turns (fresh browser context each; load average ${loads.join(" → ")})`);
  for (const build of builds) {
    const { runs } = build;
    console.log(`  ${build.name}${build.binary ? ` (${build.binary})` : ""}`);
    console.log(`  ${mb(BODIES.large.length)} JSON (baseline: the same body fetched and pretty-printed by a blank page, or ${kb(BODIES.small.length)} JSON)`);
    line("Send -> body as text (first paint):", runs.large, "firstTextMs", fmtMs, runs.raw, "textMs");
    line("Send -> pretty code view:", runs.large, "prettyMs", fmtMs, runs.raw, "prettyMs", { ratio: FLOOR_RATIO_GOAL });
    line("longest page task (Send -> shown+1s):", runs.large, "longestTaskMs", fmtMs, runs.raw, "longestTaskMs", { ms: LONG_TASK_GOAL_MS });
    bodyLine("host peak resident set:", runs.large, BODIES.large.length);
    line("Tree clicked -> JSON tree shown:", runs.large, "treeMs", fmtMs, runs.small, "treeMs", { ms: TREE_GOAL_MS });
    const failures = runs.large.filter((run) => run.treeFailure).map((run) => run.treeFailure);
    if (failures.length) {
      console.log(`    JSON tree of the large body not shown in ${failures.length} of ${RUNS} runs (${failures.join(", ")}; or not shown within 60 s)`);
      process.exitCode = 1;
    }
    line("JS heap after pretty view (used):", runs.large, "prettyHeapMb", fmtMb, runs.small, "prettyHeapMb");
    line("JS heap after tree (used):", runs.large, "heapMb", fmtMb, runs.small, "heapMb");
    line("JS heap after tree (after a GC):", runs.large, "liveHeapMb", fmtMb, runs.small, "liveHeapMb");

    console.log(`  ${mb(BODIES.huge.length)} JSON (baseline: the same body fetched and pretty-printed by a blank page)`);
    line("Send -> body as text (first paint):", runs.huge, "firstTextMs", fmtMs, runs.rawHuge, "textMs");
    line("Send -> pretty code view:", runs.huge, "prettyMs", fmtMs, runs.rawHuge, "prettyMs", { ratio: FLOOR_RATIO_GOAL });
    line("longest page task (Send -> shown+1s):", runs.huge, "longestTaskMs", fmtMs, runs.rawHuge, "longestTaskMs", { ms: LONG_TASK_GOAL_MS });
    bodyLine("host peak resident set:", runs.huge, BODIES.huge.length);
    const hugeFailures = runs.huge.filter((run) => run.failure);
    if (hugeFailures.length) {
      console.log(`    not shown in ${hugeFailures.length} of ${RUNS} turns: ${hugeFailures.map((run) => run.failure.split("\n")[0]).join("; ")}`);
      process.exitCode = 1;
    }

    console.log(`  50 MB text response (baseline: the same body fetched by a blank page)`);
    line("Send -> body as text (first paint):", runs.text, "firstTextMs", fmtMs, runs.rawText, "textMs");
    line("Send -> code view:", runs.text, "shownMs", fmtMs, runs.rawText, "textMs", { ratio: FLOOR_RATIO_GOAL });
    line("longest page task (Send -> shown+1s):", runs.text, "longestTaskMs", fmtMs, runs.rawText, "longestTaskMs", { ms: LONG_TASK_GOAL_MS });
    bodyLine("host peak resident set:", runs.text, textBody.length);
    const dead = runs.text.filter((run) => run.crashed || !run.clickAnswered).length;
    console.log(`    page alive and a later click answered in ${RUNS - dead} of ${RUNS} runs (click ${fmtMs(figure(runs.text, "clickMs")).trim()}); heap ${fmtMb(figure(runs.text, "heapMb")).trim()}`);
    if (dead) process.exitCode = 1;
  }
} finally {
  await browser.close();
  for (const build of builds) await build.host?.stop();
  server.close();
}

async function openPage() {
  const context = await browser.newContext({ viewport: VIEWPORT });
  const page = await openBootedPage(context, host, { timeout: 30_000 });
  await page.locator("[data-request-editor]").waitFor();
  return { context, page, editor: page.locator("[data-request-editor]") };
}

/**
 * Starts watching in the page before Send is clicked: the clock starts on the
 * click's capture, each frame checks whether the body is on screen, and the
 * page's long tasks are collected until a second after it is shown.
 */
function watchFromSend(page, marker, limitMs = 120_000) {
  return page.evaluate(
    ({ marker, limitMs }) =>
      new Promise((resolve, reject) => {
        let start = 0;
        let firstText = 0;
        const tasks = [];
        const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries()));
        observer.observe({ type: "longtask" });
        document.addEventListener(
          "click",
          (event) => {
            if (event.target instanceof Element && event.target.closest("button")?.textContent?.trim() === "Send") start = performance.now();
          },
          { capture: true, once: false },
        );
        const give = setTimeout(() => reject(new Error(`the body was not shown within ${limitMs / 1000} s`)), limitMs);
        const frame = () => {
          const content = document.querySelector("[data-body-content]");
          if (start && content) {
            const pre = content.querySelector("pre");
            const lines = content.querySelector("[data-code-view] .view-lines");
            if (!firstText && ((pre && pre.firstChild?.textContent?.slice(0, 200).includes(marker)) || lines?.textContent?.includes(marker))) firstText = performance.now();
            if (lines?.textContent?.includes(marker)) {
              clearTimeout(give);
              const shown = performance.now();
              return setTimeout(() => {
                observer.takeRecords().forEach((entry) => tasks.push(entry));
                observer.disconnect();
                const longest = Math.max(0, ...tasks.filter((task) => task.startTime + task.duration >= start).map((task) => task.duration));
                resolve({ firstTextMs: firstText - start, prettyMs: shown - start, longestTaskMs: longest });
              }, 1000);
            }
          }
          requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }),
    { marker, limitMs },
  );
}

/** The host's peak resident set (VmHWM) since the last reset, in MiB; the reset starts a new peak. */
function hostPeak(reset) {
  const path = `/proc/${host.pid}`;
  const status = readFileSync(`${path}/status`, "utf8");
  const peak = Number(/VmHWM:\s+(\d+) kB/.exec(status)?.[1] ?? NaN) / 1024;
  if (reset) {
    hostRestMb = Number(/VmRSS:\s+(\d+) kB/.exec(status)?.[1] ?? NaN) / 1024;
    writeFileSync(`${path}/clear_refs`, "5");
  }
  return peak;
}

/** The baseline: a blank page of the same chromium fetches the body and, for JSON, pretty-prints it. */
async function fetchRaw(kind, pretty) {
  const run = ++runNumber;
  const context = await browser.newContext({ viewport: VIEWPORT });
  try {
    const page = await context.newPage();
    await page.goto(`${origin}/blank`);
    return await page.evaluate(
      async ({ path, pretty }) => {
        const tasks = [];
        const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries()));
        observer.observe({ type: "longtask" });
        const start = performance.now();
        const text = await (await fetch(path)).text();
        const textMs = performance.now() - start;
        const shown = pretty ? JSON.stringify(JSON.parse(text), null, 2) : text;
        const prettyMs = performance.now() - start;
        await new Promise((resolve) => setTimeout(resolve, 1000));
        observer.takeRecords().forEach((entry) => tasks.push(entry));
        observer.disconnect();
        return { textMs, prettyMs, length: shown.length, longestTaskMs: Math.max(0, ...tasks.map((task) => task.duration)) };
      },
      { path: `/${kind}?run=${run}`, pretty },
    );
  } finally {
    await context.close();
  }
}

async function sendJson(kind, { tree: withTree = true } = {}) {
  const run = ++runNumber;
  const { context, page, editor } = await openPage();
  try {
    await editor.getByLabel("URL", { exact: true }).fill(`${origin}/${kind}?run=${run}`);
    const shown = watchFromSend(page, `marker-${run}`, 300_000);
    hostPeak(true);
    await editor.getByRole("button", { name: "Send", exact: true }).click();
    const { firstTextMs, prettyMs, longestTaskMs } = await shown;
    const hostPeakMb = hostPeak(false);
    const hostGrowthMb = hostPeakMb - hostRestMb;
    const cdp = await context.newCDPSession(page);
    const prettyHeapMb = (await cdp.send("Runtime.getHeapUsage")).usedSize / 2 ** 20;
    if (!withTree) return { firstTextMs, prettyMs, longestTaskMs, hostPeakMb, hostGrowthMb, prettyHeapMb };

    const tree = page.evaluate(
      () =>
        new Promise((resolve) => {
          const start = performance.now();
          const frame = () => (document.querySelector("[data-body-content] [data-json-path]") ? resolve(performance.now() - start) : requestAnimationFrame(frame));
          requestAnimationFrame(frame);
        }),
    );
    // A tree that never shows (or a page that dies building it) is reported, not waited for.
    tree.catch(() => {});
    let pageCrashed = false;
    const crashed = new Promise((resolve) => page.once("crash", () => ((pageCrashed = true), resolve("crash"))));
    // The evaluate above has started its clock; the click follows at once.
    const clicked = await page
      .locator("[data-body-toolbar]")
      .getByRole("button", { name: "Tree", exact: true })
      .click({ noWaitAfter: true })
      .then(() => true, () => false);
    if (!clicked) return { firstTextMs, prettyMs, longestTaskMs, hostPeakMb, hostGrowthMb, treeMs: NaN, treeFailure: pageCrashed ? "crash" : "Tree click not handled in 30 s", prettyHeapMb, heapMb: NaN, liveHeapMb: NaN };
    const treeMs = await Promise.race([tree, crashed, new Promise((resolve) => setTimeout(() => resolve("timeout"), 60_000))]).catch(() => "crash");
    if (typeof treeMs !== "number") return { firstTextMs, prettyMs, longestTaskMs, hostPeakMb, hostGrowthMb, treeMs: NaN, treeFailure: treeMs, prettyHeapMb, heapMb: NaN, liveHeapMb: NaN };

    const used = (await cdp.send("Runtime.getHeapUsage")).usedSize;
    await cdp.send("HeapProfiler.collectGarbage");
    const live = (await cdp.send("Runtime.getHeapUsage")).usedSize;
    return { firstTextMs, prettyMs, longestTaskMs, hostPeakMb, hostGrowthMb, treeMs, prettyHeapMb, heapMb: used / 2 ** 20, liveHeapMb: live / 2 ** 20 };
  } finally {
    await context.close();
  }
}

async function sendText() {
  const run = ++runNumber;
  const { context, page, editor } = await openPage();
  let crashed = false;
  page.on("crash", () => (crashed = true));
  try {
    await editor.getByLabel("URL", { exact: true }).fill(`${origin}/text?run=${run}`);
    const watched = watchFromSend(page, `marker-${run}`, 300_000);
    hostPeak(true);
    await editor.getByRole("button", { name: "Send", exact: true }).click();
    const { firstTextMs, prettyMs: shownMs, longestTaskMs } = await watched;
    const hostPeakMb = hostPeak(false);
    const hostGrowthMb = hostPeakMb - hostRestMb;
    // A later click must still be handled: the editor's Headers section opens.
    const clickStart = Date.now();
    await editor.getByRole("tab", { name: "Headers", exact: true }).click({ timeout: 30_000 });
    const clickAnswered = (await editor.getByRole("tab", { name: "Headers", exact: true }).getAttribute("aria-selected", { timeout: 30_000 })) === "true";
    const clickMs = Date.now() - clickStart;
    const cdp = await context.newCDPSession(page);
    const used = (await cdp.send("Runtime.getHeapUsage")).usedSize;
    return { crashed, firstTextMs, shownMs, longestTaskMs, hostPeakMb, hostGrowthMb, clickAnswered, clickMs, heapMb: used / 2 ** 20 };
  } catch (error) {
    console.error(`50 MB text response: ${error.message}`);
    return { crashed, firstTextMs: NaN, shownMs: NaN, longestTaskMs: NaN, hostPeakMb: NaN, hostGrowthMb: NaN, clickAnswered: false, clickMs: NaN, heapMb: NaN };
  } finally {
    await context.close();
  }
}

