// The collection runner against newman: 1,000 requests run in sequence to an
// instant loopback server (100 saved requests, 10 iterations: the sidebar shows
// a collection as a tree only up to 200 requests in all), once without scripts
// and once with two tests each, by the runner tab of the shipped page in
// chromium (through the real host) and by `newman run -n 10` of the same
// collection written here as Postman v2.1. Each side is timed from the start
// of its run to its end; rounds take turns, so a change in the machine's load
// hits both alike. Beside them, the same requests as bare host calls from
// the same page: what any send over this page's transport costs.
// Run from the repository root after building the host:
//   node bench/runner.mjs [rounds] [--without-scripts]      (KORVANE_BINARY picks another host)
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { listenOnLoopback } from "../e2e/support/loopback.mjs";
import { bootPage, openBootedPage } from "../e2e/support/page.mjs";
import { ITERATIONS, REQUESTS, SAVED, VARIANTS, comparisonLine, instantServer, openRunner, runNewman, runToCompletion, seedVariant, urlOf } from "./runner-support.mjs";
import { median } from "./support.mjs";

const ROUNDS = Number(process.argv.slice(2).find((arg) => /^\d+$/.test(arg)) ?? 3);
const WITHOUT_SCRIPTS_ONLY = process.argv.includes("--without-scripts");

const server = instantServer();
const origin = await listenOnLoopback(server);
const scratch = mkdtempSync(join(tmpdir(), "korvane-bench-runner-"));
const host = await startServeHost();
const browser = await launchBrowser();

/** One run of the variant's collection in the runner tab, from the Run button to the completed phase. */
async function runInPage(page, variant) {
  await openRunner(page, `Bench ${variant.id}`, ITERATIONS);
  await page.locator("[data-settings-run]", { hasText: `Run ${SAVED} requests` }).waitFor();
  const result = await runToCompletion(page);
  if (result.results !== REQUESTS) throw new Error(`the runner reported ${result.results} results, not ${REQUESTS}`);
  return result.ms;
}

/**
 * The floor under the runner in this page: the same GET requests, one after
 * another, each a bare `execute_request` call over the page's transport (the
 * call the runner's send makes, from a payload built once), nothing else.
 */
function bareCallsInPage(page, variant) {
  const token = new URL(host.pageUrl()).searchParams.get("token");
  return page.evaluate(
    async ({ token, urls, iterations }) => {
      const call = (url) =>
        fetch("/ipc/invoke", {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Korvane-Token": token },
          body: JSON.stringify({ cmd: "execute_request", args: { payload: { method: "GET", url, headers: [], body_type: "none", timeout_ms: 30000, ignore_ssl: false } }, window: "main" }),
        }).then((response) => response.json());
      const started = performance.now();
      for (let iteration = 0; iteration < iterations; iteration += 1) {
        for (const url of urls) {
          const reply = await call(url);
          if (reply.value?.status !== 200) throw new Error(`the host answered ${JSON.stringify(reply)}`);
        }
      }
      return performance.now() - started;
    },
    { token, urls: Array.from({ length: SAVED }, (_, index) => urlOf(origin, variant, index)), iterations: ITERATIONS },
  );
}

try {
  await (await openBootedPage(browser.context, host)).close();
  for (const variant of VARIANTS) seedVariant(host, scratch, origin, variant);
  const page = await browser.context.newPage();
  await bootPage(page, host);

  console.log(`runner: ${REQUESTS} sequential requests (${SAVED} × ${ITERATIONS} iterations) to ${origin}, ${ROUNDS} rounds`);
  for (const variant of WITHOUT_SCRIPTS_ONLY ? VARIANTS.slice(0, 1) : VARIANTS) {
    const korvane = [];
    const newman = [];
    const bare = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      korvane.push((await runInPage(page, variant)) / REQUESTS);
      newman.push((await runNewman(scratch, variant)) / REQUESTS);
      bare.push((await bareCallsInPage(page, variant)) / REQUESTS);
    }
    console.log(comparisonLine(variant, korvane, newman));
    console.log(
      `    the same host calls bare from the page: ${median(bare).toFixed(2)} ms/request (${Math.min(...bare).toFixed(2)}–${Math.max(...bare).toFixed(2)}); ` +
        `the runner's own share ${(median(korvane) - median(bare)).toFixed(2)} ms/request; ` +
        `goal < ${variant.ownGoalMs} ms: ${median(korvane) - median(bare) < variant.ownGoalMs ? "met" : "not met"}`,
    );
  }
} finally {
  await browser.close();
  await host.stop();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
