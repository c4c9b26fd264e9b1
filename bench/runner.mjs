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
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { launchBrowser } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { listenOnLoopback } from "../e2e/support/loopback.mjs";
import { bootPage, openBootedPage } from "../e2e/support/page.mjs";
import { openRunner, runToCompletion, seedCollection } from "./runner-support.mjs";
import { median } from "./support.mjs";

const SAVED = 100;
const ITERATIONS = 10;
const REQUESTS = SAVED * ITERATIONS;
const ROUNDS = Number(process.argv.slice(2).find((arg) => /^\d+$/.test(arg)) ?? 3);
const WITHOUT_SCRIPTS_ONLY = process.argv.includes("--without-scripts");
const NEWMAN = fileURLToPath(new URL("../node_modules/.bin/newman", import.meta.url));
const TESTS = 'pm.test("status", () => pm.response.to.have.status(200));\npm.test("ok", () => pm.expect(pm.response.json().ok).to.be.true);';
const VARIANTS = [
  { id: "plain", label: "without scripts", tests: "", goalRatio: 3, goalMs: 3 },
  { id: "tested", label: "with two tests", tests: TESTS, goalRatio: 2, goalMs: null },
];

const server = createServer((request, response) => {
  request.resume();
  request.on("end", () => response.writeHead(200, { "content-type": "application/json" }).end('{"ok":true}'));
});
const origin = await listenOnLoopback(server);
const scratch = mkdtempSync(join(tmpdir(), "korvane-bench-runner-"));
const host = await startServeHost();
const browser = await launchBrowser();
const urlOf = (variant, index) => `${origin}/${variant.id}/${index}`;

/** The same requests as a Postman v2.1 collection, the tests as each item's test event. */
function postmanCollection(variant) {
  return {
    info: { name: `Bench ${variant.id}`, schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json" },
    item: Array.from({ length: SAVED }, (_, index) => ({
      name: `r${index}`,
      request: { method: "GET", header: [], url: urlOf(variant, index) },
      ...(variant.tests ? { event: [{ listen: "test", script: { type: "text/javascript", exec: variant.tests.split("\n") } }] } : {}),
    })),
  };
}

function seed(variant) {
  const urls = Array.from({ length: SAVED }, (_, index) => urlOf(variant, index));
  seedCollection(host, { id: variant.id, name: `Bench ${variant.id}`, urls, tests: variant.tests });
  writeFileSync(join(scratch, `${variant.id}.postman_collection.json`), JSON.stringify(postmanCollection(variant)));
}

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
    { token, urls: Array.from({ length: SAVED }, (_, index) => urlOf(variant, index)), iterations: ITERATIONS },
  );
}

/** `newman run` of the exported collection; its own timings of the run, start to end. */
async function runNewman(variant) {
  const exported = join(scratch, `${variant.id}.newman.json`);
  // Not a synchronous call: this process's event loop answers newman's requests.
  await promisify(execFile)(NEWMAN, ["run", join(scratch, `${variant.id}.postman_collection.json`), "-n", String(ITERATIONS), "--reporters", "json", "--reporter-json-export", exported]);
  const { run } = JSON.parse(readFileSync(exported, "utf8"));
  if (run.stats.requests.total !== REQUESTS || run.failures.length > 0) throw new Error(`newman ran ${run.stats.requests.total} requests with ${run.failures.length} failures`);
  return run.timings.completed - run.timings.started;
}

const range = (values) => `${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)}`;

try {
  await (await openBootedPage(browser.context, host)).close();
  for (const variant of VARIANTS) seed(variant);
  const page = await browser.context.newPage();
  await bootPage(page, host);

  console.log(`runner: ${REQUESTS} sequential requests (${SAVED} × ${ITERATIONS} iterations) to ${origin}, ${ROUNDS} rounds`);
  for (const variant of WITHOUT_SCRIPTS_ONLY ? VARIANTS.slice(0, 1) : VARIANTS) {
    const korvane = [];
    const newman = [];
    const bare = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      korvane.push((await runInPage(page, variant)) / REQUESTS);
      newman.push((await runNewman(variant)) / REQUESTS);
      bare.push((await bareCallsInPage(page, variant)) / REQUESTS);
    }
    const ratio = median(newman) / median(korvane);
    const ratios = korvane.map((ms, index) => newman[index] / ms);
    const goal = `goal ≥ ${variant.goalRatio}×${variant.goalMs ? ` and < ${variant.goalMs} ms per request` : ""}`;
    console.log(
      `  ${variant.label}: korvane ${median(korvane).toFixed(2)} ms/request (${range(korvane)}), newman ${median(newman).toFixed(2)} ms/request (${range(newman)}); ` +
        `korvane is ${ratio.toFixed(2)}× faster (rounds ${range(ratios)}); ${goal}`,
    );
    console.log(
      `    the same host calls bare from the page: ${median(bare).toFixed(2)} ms/request (${range(bare)}); ` +
        `the runner's own share ${(median(korvane) - median(bare)).toFixed(2)} ms/request`,
    );
  }
} finally {
  await browser.close();
  await host.stop();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
