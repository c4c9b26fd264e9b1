// The Node side of bench/runner-desktop.py: the instant loopback server, the
// collections and newman of bench/runner.mjs, and where to click.
//   node bench/runner-desktop-peer.mjs HOME
// It seeds the collections into the database of HOME (a `korvane --serve` on
// it creates the database when a page boots, and is stopped again before the
// desktop window starts there), and lays the same page out in headless
// chromium at the window's size (another host, seeded alike) to find the
// boxes to click: the collection in the sidebar, "Run" in its menu, the
// Iterations field and the Run button. Then prints one JSON line,
// {"ready":true,"origin":…,"boxes":{variant: {folder, menuRun, iterations, run}}}
// (CSS pixels of the viewport), and answers lines on stdin:
//   "clear"                  forgets the requests seen so far;
//   "await VARIANT N [S]"    once N requests of the variant were answered (within S seconds, else {"timeout":true,…}):
//                            {"first": arrival of the first, "last": answer of the Nth, "others": requests of other paths}
//                            (milliseconds on the system's monotonic clock, as Python's time.monotonic);
//   "newman VARIANT"         {"ms": newman's run of the variant's collection};
//   "report VARIANT K N"     {"line": runner.mjs's comparison line} for the rounds' ms per request (JSON arrays K, N);
//   "quit".
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { launchBrowser } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { listenOnLoopback } from "../e2e/support/loopback.mjs";
import { bootPage, openBootedPage } from "../e2e/support/page.mjs";
import { ITERATIONS, REQUESTS, SAVED, VARIANTS, comparisonLine, instantServer, openRunner, runNewman, runToCompletion, seedVariant } from "./runner-support.mjs";

const home = process.argv[2];
if (!home) throw new Error("usage: node bench/runner-desktop-peer.mjs HOME");

const now = () => Number(process.hrtime.bigint()) / 1e6;
let seen = [];
let waiting = null;
const arrivals = new WeakMap();
const server = instantServer((request) => {
  const entry = { path: request.url, arrived: arrivals.get(request), answered: now() };
  seen.push(entry);
  waiting?.(entry);
});
server.on("request", (request) => arrivals.set(request, now()));
const origin = await listenOnLoopback(server);
const scratch = mkdtempSync(join(tmpdir(), "korvane-bench-runner-desktop-"));
const variantOf = (id) => {
  const variant = VARIANTS.find((candidate) => candidate.id === id);
  if (!variant) throw new Error(`no variant ${id}`);
  return variant;
};

/** Seeds HOME's database, as the desktop window will find it. */
async function seedHome() {
  const host = await startServeHost({ home });
  const browser = await launchBrowser();
  try {
    await (await openBootedPage(browser.context, host)).close();
    for (const variant of VARIANTS) seedVariant(host, scratch, origin, variant);
  } finally {
    await browser.close();
    await host.stop();
  }
}

const centre = async (locator) => {
  const box = await locator.boundingBox();
  if (!box) throw new Error(`${locator} has no box`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

/** The boxes of one opening of the runner on the variant's collection, in the order the desktop run clicks them. */
async function boxesOf(page, variant) {
  const name = `Bench ${variant.id}`;
  const folder = await centre(page.locator("[data-folder-name]", { hasText: name }));
  await page.mouse.click(folder.x, folder.y, { button: "right" });
  const menuRun = await centre(page.getByRole("menuitem", { name: "Run", exact: true }));
  await page.mouse.click(menuRun.x, menuRun.y);
  await page.locator("[data-runner-title]", { hasText: name }).waitFor();
  const iterations = await centre(page.getByLabel("Iterations"));
  await openRunner(page, name, ITERATIONS);
  const run = await centre(page.locator("[data-settings-run]", { hasText: `Run ${SAVED} requests` }));
  return { folder, menuRun, iterations, run };
}

/**
 * The page laid out at the window's size, opened as the desktop run opens it:
 * the first collection, once before a run and once after (the rounds reopen it
 * on a completed run), then the second.
 */
async function layOut() {
  const host = await startServeHost();
  const browser = await launchBrowser();
  try {
    await (await openBootedPage(browser.context, host)).close();
    for (const variant of VARIANTS) seedVariant(host, scratch, origin, variant);
    const page = await browser.context.newPage();
    await bootPage(page, host);
    const [first, second] = VARIANTS;
    const boxes = { [first.id]: await boxesOf(page, first) };
    const result = await runToCompletion(page);
    if (result.results !== REQUESTS) throw new Error(`the runner reported ${result.results} results, not ${REQUESTS}`);
    const again = await boxesOf(page, first);
    if (JSON.stringify(again) !== JSON.stringify(boxes[first.id])) throw new Error(`the runner lies out otherwise after a run: ${JSON.stringify({ before: boxes[first.id], after: again })}`);
    boxes[second.id] = await boxesOf(page, second);
    return boxes;
  } finally {
    await browser.close();
    await host.stop();
  }
}

/** Waits until `count` requests of the variant were answered since the last "clear", for at most `seconds`. */
function awaitAnswers(variant, count, seconds) {
  const prefix = `/${variant.id}/`;
  const own = () => seen.filter((entry) => entry.path.startsWith(prefix));
  return new Promise((resolve) => {
    let answered = own().length;
    const finish = (timeout) => {
      clearTimeout(timer);
      waiting = null;
      const entries = own();
      const counts = { count: entries.length, others: seen.length - entries.length };
      resolve(timeout ? { timeout: true, ...counts } : { first: entries[0].arrived, last: entries[count - 1].answered, ...counts });
    };
    const timer = setTimeout(() => finish(true), seconds * 1000);
    // Counted as the answers go out: the server's own work per request stays the same from the first to the last.
    waiting = (entry) => {
      if (entry.path.startsWith(prefix)) answered += 1;
      if (answered === count) finish(false);
    };
    if (answered >= count) finish(false);
  });
}

try {
  await seedHome();
  const boxes = await layOut();
  seen = [];
  console.log(JSON.stringify({ ready: true, origin, boxes }));
  for await (const line of createInterface({ input: process.stdin })) {
    const [command, id, ...rest] = line.trim().split(" ");
    if (command === "clear") {
      seen = [];
      console.log(JSON.stringify({ cleared: true }));
    } else if (command === "await") console.log(JSON.stringify(await awaitAnswers(variantOf(id), Number(rest[0]), Number(rest[1] ?? 300))));
    else if (command === "newman") console.log(JSON.stringify({ ms: await runNewman(scratch, variantOf(id)) }));
    else if (command === "report") {
      const [korvane, newman] = JSON.parse(`[${rest.join(",")}]`);
      console.log(JSON.stringify({ line: comparisonLine(variantOf(id), korvane, newman) }));
    } else if (command === "quit") break;
  }
} finally {
  server.close();
  server.closeAllConnections();
  rmSync(scratch, { recursive: true, force: true });
}
