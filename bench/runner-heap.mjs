// What a long run keeps in the page, run by the runner tab of the shipped page
// in chromium through the real host:
// - 10,000 results (100 saved requests, 100 iterations) whose responses are
//   10 KB each, all previews saved: the page's JavaScript heap after a forced
//   collection before and after the run, their difference, the raw size of
//   the bodies kept, and the goal (growth under 300 MB);
// - the runner benchmark's collection with two tests per request (small
//   answers), run for 1,000 and then 10,000 requests: the heap after each
//   run (forced collection), and what each result adds, so a run of ten times
//   the length shows whether the page's memory stays flat.
// Run from the repository root after building the host:
//   node bench/runner-heap.mjs [--tests-only]      (KORVANE_BINARY picks another host)
import { createServer } from "node:http";
import { launchBrowser } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { listenOnLoopback } from "../e2e/support/loopback.mjs";
import { bootPage, openBootedPage } from "../e2e/support/page.mjs";
import { SAVED, VARIANTS, instantServer, openRunner, runToCompletion, seedCollection, urlOf } from "./runner-support.mjs";

const ITERATIONS = 100;
const BODY = JSON.stringify({ padding: "x".repeat(10 * 1024 - 14) });
const GOAL_MB = 300;
const TESTS_ONLY = process.argv.includes("--tests-only");
const tested = VARIANTS.find((variant) => variant.id === "tested");

const server = createServer((request, response) => {
  request.resume();
  request.on("end", () => response.writeHead(200, { "content-type": "application/json" }).end(BODY));
});
const origin = await listenOnLoopback(server);
const small = instantServer();
const smallOrigin = await listenOnLoopback(small);
const host = await startServeHost();
const browser = await launchBrowser();
const mb = (bytes) => (bytes / 1024 / 1024).toFixed(1);
try {
  await (await openBootedPage(browser.context, host)).close();
  seedCollection(host, { id: "heap", name: "Bench heap", urls: Array.from({ length: SAVED }, (_, index) => `${origin}/${index}`) });
  seedCollection(host, { id: tested.id, name: `Bench ${tested.id}`, urls: Array.from({ length: SAVED }, (_, index) => urlOf(smallOrigin, tested, index)), tests: tested.tests });
  const page = await browser.context.newPage();
  await bootPage(page, host);
  const cdp = await page.context().newCDPSession(page);
  const heap = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    return (await cdp.send("Runtime.getHeapUsage")).usedSize;
  };
  if (!TESTS_ONLY) {
    await openRunner(page, "Bench heap", ITERATIONS);
    const before = await heap();
    const run = await runToCompletion(page);
    const after = await heap();
    console.log(`runner-heap: ${run.results} results of ${BODY.length} B in ${(run.ms / 1000).toFixed(1)} s (${(run.ms / run.results).toFixed(2)} ms per request)`);
    console.log(`  page heap ${mb(before)} MB before, ${mb(after)} MB after: grew ${mb(after - before)} MB (bodies alone ${mb(run.results * BODY.length)} MB); goal < ${GOAL_MB} MB`);
  }
  // Each run replaces the last one's results, so the heap after it is what that run keeps.
  const kept = [];
  for (const iterations of [10, 100]) {
    await openRunner(page, `Bench ${tested.id}`, iterations);
    const run = await runToCompletion(page);
    kept.push({ results: run.results, heap: await heap(), ms: run.ms });
  }
  const [short, long] = kept;
  const perResult = (long.heap - short.heap) / (long.results - short.results);
  console.log(
    `runner-heap, two tests per request: heap after ${short.results} requests ${mb(short.heap)} MB, after ${long.results} ${mb(long.heap)} MB ` +
      `(×${(long.heap / short.heap).toFixed(2)}; ${(perResult / 1024).toFixed(2)} kB per further result; ${(long.ms / long.results).toFixed(2)} ms per request); goal: flat`,
  );
} finally {
  await browser.close();
  await host.stop();
  server.close();
  small.close();
}
