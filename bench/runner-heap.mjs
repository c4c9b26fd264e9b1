// What a long run keeps in the page: 10,000 results (100 saved requests, 100
// iterations) whose responses are 10 KB each, all previews saved, run by the
// runner tab of the shipped page in chromium through the real host. It prints
// the page's JavaScript heap after a forced collection before and after the
// run, their difference, the raw size of the bodies kept, and the goal
// (growth under 300 MB).
// Run from the repository root after building the host:
//   node bench/runner-heap.mjs      (KORVANE_BINARY picks another host)
import { createServer } from "node:http";
import { launchBrowser } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { listenOnLoopback } from "../e2e/support/loopback.mjs";
import { bootPage, openBootedPage } from "../e2e/support/page.mjs";
import { openRunner, runToCompletion, seedCollection } from "./runner-support.mjs";

const SAVED = 100;
const ITERATIONS = 100;
const BODY = JSON.stringify({ padding: "x".repeat(10 * 1024 - 14) });
const GOAL_MB = 300;

const server = createServer((request, response) => {
  request.resume();
  request.on("end", () => response.writeHead(200, { "content-type": "application/json" }).end(BODY));
});
const origin = await listenOnLoopback(server);
const host = await startServeHost();
const browser = await launchBrowser();
const mb = (bytes) => (bytes / 1024 / 1024).toFixed(1);
try {
  await (await openBootedPage(browser.context, host)).close();
  seedCollection(host, { id: "heap", name: "Bench heap", urls: Array.from({ length: SAVED }, (_, index) => `${origin}/${index}`) });
  const page = await browser.context.newPage();
  await bootPage(page, host);
  const cdp = await page.context().newCDPSession(page);
  const heap = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    return (await cdp.send("Runtime.getHeapUsage")).usedSize;
  };
  await openRunner(page, "Bench heap", ITERATIONS);
  const before = await heap();
  const run = await runToCompletion(page);
  const after = await heap();
  console.log(`runner-heap: ${run.results} results of ${BODY.length} B in ${(run.ms / 1000).toFixed(1)} s (${(run.ms / run.results).toFixed(2)} ms per request)`);
  console.log(`  page heap ${mb(before)} MB before, ${mb(after)} MB after: grew ${mb(after - before)} MB (bodies alone ${mb(run.results * BODY.length)} MB); goal < ${GOAL_MB} MB`);
} finally {
  await browser.close();
  await host.stop();
  server.close();
}
