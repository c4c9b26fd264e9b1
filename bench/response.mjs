// Times the response view in Debian's chromium against `korvane --serve`: a
// 10 MB JSON response sent from the editor (URL typed, Send pressed) until the
// pretty code view shows it and until the JSON tree does, and the page's JS
// heap after; a 10 KB JSON response is the baseline. Then a 50 MB text
// response must leave the page alive and answering clicks.
// Run from the repository root after `npm run build` and building the host:
//   node bench/response.mjs [runs]     (KORVANE_BINARY picks another host)
import { createServer } from "node:http";
import { launchChromium, VIEWPORT } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { listenOnLoopback } from "../e2e/support/loopback.mjs";
import { openBootedPage } from "../e2e/support/page.mjs";
import { median } from "./support.mjs";

const RUNS = Number(process.argv[2] ?? 3);
const PRETTY_GOAL_MS = 1500;
const TREE_GOAL_MS = 500;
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
const BODIES = { small: jsonItems(10 * 1024), large: jsonItems(10 * 1024 * 1024) };
const TEXT_50MB = "x".repeat(99) + "\n";
const textBody = TEXT_50MB.repeat((50 * 1024 * 1024) / TEXT_50MB.length);

const server = createServer((request, response) => {
  const url = new URL(request.url ?? "/", "http://127.0.0.1");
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
let host;
let runNumber = 0;
try {
  host = await startServeHost();
  // The first visit creates and seeds the database.
  await (await openPage()).context.close();

  const runs = { small: [], large: [] };
  for (let run = 0; run < RUNS; run++) {
    runs.small.push(await sendJson("small"));
    runs.large.push(await sendJson("large"));
  }
  const figure = (list, key) => median(list.map((run) => run[key]));
  console.log(`response view, median of ${RUNS} (fresh browser context each; ${mb(BODIES.large.length)} JSON vs ${kb(BODIES.small.length)} JSON)`);
  const line = (label, key, format, goal) => {
    const large = figure(runs.large, key);
    const small = figure(runs.small, key);
    const verdict = goal === undefined ? "" : `   goal < ${goal} ms: ${large < goal ? "met" : "MISSED"}`;
    console.log(`  ${label.padEnd(34)} ${format(large)}   baseline ${format(small)}   ratio ${(large / small).toFixed(2)}${verdict}`);
  };
  line("Send -> body as text (first paint):", "firstTextMs", fmtMs);
  line("Send -> pretty code view:", "prettyMs", fmtMs, PRETTY_GOAL_MS);
  line("Tree clicked -> JSON tree shown:", "treeMs", fmtMs, TREE_GOAL_MS);
  const failures = runs.large.filter((run) => run.treeFailure).map((run) => run.treeFailure);
  if (failures.length) {
    console.log(`  JSON tree of the large body not shown in ${failures.length} of ${RUNS} runs (${failures.join(", ")}; or not shown within 60 s)`);
    process.exitCode = 1;
  }
  line("JS heap after pretty view (used):", "prettyHeapMb", fmtMb);
  line("JS heap after tree (used):", "heapMb", fmtMb);
  line("JS heap after tree (after a GC):", "liveHeapMb", fmtMb);

  const text = await sendText();
  console.log(`50 MB text response: ${text.crashed ? "PAGE CRASHED" : "page alive"}; body shown after ${fmtMs(text.shownMs).trim()}; a later click answered: ${text.clickAnswered ? "yes" : "NO"} (${fmtMs(text.clickMs).trim()}); heap ${fmtMb(text.heapMb).trim()}`);
  if (text.crashed || !text.clickAnswered) process.exitCode = 1;
} finally {
  await browser.close();
  await host?.stop();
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
 * click's capture, and each frame checks whether the body is on screen.
 */
function watchFromSend(page, marker) {
  return page.evaluate(
    (marker) =>
      new Promise((resolve, reject) => {
        let start = 0;
        let firstText = 0;
        document.addEventListener(
          "click",
          (event) => {
            if (event.target instanceof Element && event.target.closest("button")?.textContent?.trim() === "Send") start = performance.now();
          },
          { capture: true, once: false },
        );
        const give = setTimeout(() => reject(new Error("the body was not shown within 120 s")), 120_000);
        const frame = () => {
          const content = document.querySelector("[data-body-content]");
          if (start && content) {
            const pre = content.querySelector("pre");
            const lines = content.querySelector("[data-code-view] .view-lines");
            if (!firstText && ((pre && pre.firstChild?.textContent?.slice(0, 200).includes(marker)) || lines?.textContent?.includes(marker))) firstText = performance.now();
            if (lines?.textContent?.includes(marker)) {
              clearTimeout(give);
              return resolve({ firstTextMs: firstText - start, prettyMs: performance.now() - start });
            }
          }
          requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }),
    marker,
  );
}

async function sendJson(kind) {
  const run = ++runNumber;
  const { context, page, editor } = await openPage();
  try {
    await editor.getByLabel("URL", { exact: true }).fill(`${origin}/${kind}?run=${run}`);
    const shown = watchFromSend(page, `marker-${run}`);
    await editor.getByRole("button", { name: "Send", exact: true }).click();
    const { firstTextMs, prettyMs } = await shown;
    const cdp = await context.newCDPSession(page);
    const prettyHeapMb = (await cdp.send("Runtime.getHeapUsage")).usedSize / 2 ** 20;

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
    if (!clicked) return { firstTextMs, prettyMs, treeMs: NaN, treeFailure: pageCrashed ? "crash" : "Tree click not handled in 30 s", prettyHeapMb, heapMb: NaN, liveHeapMb: NaN };
    const treeMs = await Promise.race([tree, crashed, new Promise((resolve) => setTimeout(() => resolve("timeout"), 60_000))]).catch(() => "crash");
    if (typeof treeMs !== "number") return { firstTextMs, prettyMs, treeMs: NaN, treeFailure: treeMs, prettyHeapMb, heapMb: NaN, liveHeapMb: NaN };

    const used = (await cdp.send("Runtime.getHeapUsage")).usedSize;
    await cdp.send("HeapProfiler.collectGarbage");
    const live = (await cdp.send("Runtime.getHeapUsage")).usedSize;
    return { firstTextMs, prettyMs, treeMs, prettyHeapMb, heapMb: used / 2 ** 20, liveHeapMb: live / 2 ** 20 };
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
    const started = Date.now();
    await editor.getByRole("button", { name: "Send", exact: true }).click();
    await page.waitForFunction((marker) => {
      const content = document.querySelector("[data-body-content]");
      const pre = content?.querySelector("pre");
      return Boolean(pre?.firstChild?.textContent?.startsWith(marker) || content?.querySelector(".view-lines")?.textContent?.includes(marker));
    }, `marker-${run}`, { timeout: 120_000, polling: 250 });
    const shownMs = Date.now() - started;
    // A later click must still be handled: the editor's Headers section opens.
    const clickStart = Date.now();
    await editor.getByRole("tab", { name: "Headers", exact: true }).click({ timeout: 30_000 });
    const clickAnswered = (await editor.getByRole("tab", { name: "Headers", exact: true }).getAttribute("aria-selected", { timeout: 30_000 })) === "true";
    const clickMs = Date.now() - clickStart;
    const cdp = await context.newCDPSession(page);
    const used = (await cdp.send("Runtime.getHeapUsage")).usedSize;
    return { crashed, shownMs, clickAnswered, clickMs, heapMb: used / 2 ** 20 };
  } catch (error) {
    console.error(`50 MB text response: ${error.message}`);
    return { crashed, shownMs: NaN, clickAnswered: false, clickMs: NaN, heapMb: NaN };
  } finally {
    await context.close();
  }
}

