// Times the page's boot in Debian's chromium against `korvane --serve`: from
// navigation start to the splash element's removal, and the page's JS heap
// once booted, over a database of 1,000 saved requests beside an empty one.
// Also counts the host calls the boot makes and the script it fetches, and
// lists what it fetched, to show the code editor is not among it.
// Run from the repository root after `npm run build` and building the host:
//   node bench/boot.mjs [runs]        (KORVANE_BINARY picks another host)
//   KORVANE_BEFORE=/tmp/korvane-old node bench/boot.mjs    (another build's page beside it, in the same run)
import { launchChromium, VIEWPORT } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { median } from "./support.mjs";

const RUNS = Number(process.argv[2] ?? 5);
const REQUESTS = 1000;
const BOOT_GOAL_MS = 1000;
const HEAP_GOAL_MB = 60;
// Chunks of the code editor and its workers, by the names Vite gives them.
const EDITOR_CHUNK = /monaco|editor\.worker|json\.worker|jsonMode|codicon/i;

const BEFORE = process.env.KORVANE_BEFORE;

const browser = await launchChromium();
const hosts = [];
try {
  const empty = await startServeHost();
  hosts.push(empty);
  const seeded = await startServeHost();
  hosts.push(seeded);
  const before = BEFORE ? await startServeHost({ binary: BEFORE }) : null;
  if (before) hosts.push(before);
  // The first boot creates, repairs and seeds each file; only then are the requests added.
  await boot(empty);
  await boot(seeded);
  seed(seeded);
  if (before) {
    await boot(before);
    seed(before);
  }

  const runs = { empty: [], seeded: [], before: [] };
  for (let run = 0; run < RUNS; run++) {
    runs.empty.push(await boot(empty));
    runs.seeded.push(await boot(seeded));
    if (before) runs.before.push(await boot(before));
  }

  const bootMs = (list) => median(list.map((run) => run.bootMs));
  const heapMb = (list) => median(list.map((run) => run.heapMb));
  const liveMb = (list) => median(list.map((run) => run.liveHeapMb));
  console.log(`boot of the page, median of ${RUNS} (fresh browser context each; ${REQUESTS} saved requests vs an empty database)`);
  console.log(
    `  navigation start -> splash removed: ${fmtMs(bootMs(runs.seeded))}   empty ${fmtMs(bootMs(runs.empty))}   ratio ${(bootMs(runs.seeded) / bootMs(runs.empty)).toFixed(2)}   goal < ${BOOT_GOAL_MS} ms: ${bootMs(runs.seeded) < BOOT_GOAL_MS ? "met" : "MISSED"}`,
  );
  console.log(
    `  JS heap after boot (used):        ${fmtMb(heapMb(runs.seeded))}   empty ${fmtMb(heapMb(runs.empty))}   ratio ${(heapMb(runs.seeded) / heapMb(runs.empty)).toFixed(2)}   goal < ${HEAP_GOAL_MB} MB: ${heapMb(runs.seeded) < HEAP_GOAL_MB ? "met" : "MISSED"}`,
  );
  console.log(`  JS heap after boot (after a GC):  ${fmtMb(liveMb(runs.seeded))}   empty ${fmtMb(liveMb(runs.empty))}   ratio ${(liveMb(runs.seeded) / liveMb(runs.empty)).toFixed(2)}`);
  const calls = (list) => median(list.map((run) => run.hostCalls));
  const rounds = (list) => median(list.map((run) => run.rounds));
  const entryKb = (list) => median(list.map((run) => run.entryBytes)) / 1000;
  const scriptsKb = (list) => median(list.map((run) => run.scriptBytes)) / 1000;
  console.log(`  host calls until the splash went:  ${calls(runs.seeded)} (${rounds(runs.seeded)} one after another)   empty ${calls(runs.empty)}`);
  console.log(`  boot script (the page's entry):    ${entryKb(runs.seeded).toFixed(0)} kB; all scripts fetched until the splash went ${scriptsKb(runs.seeded).toFixed(0)} kB`);
  if (before) {
    const list = runs.before;
    console.log(`  ${BEFORE}, same database, same run:`);
    console.log(
      `    navigation start -> splash removed: ${fmtMs(bootMs(list))}   this build ${fmtMs(bootMs(runs.seeded))}   ratio this/before ${(bootMs(runs.seeded) / bootMs(list)).toFixed(2)}`,
    );
    console.log(`    host calls until the splash went:  ${calls(list)} (${rounds(list)} one after another)   this build ${calls(runs.seeded)} (${rounds(runs.seeded)})`);
    console.log(`    boot script (the page's entry):    ${entryKb(list).toFixed(0)} kB   this build ${entryKb(runs.seeded).toFixed(0)} kB; all scripts until the splash went ${scriptsKb(list).toFixed(0)} kB   this build ${scriptsKb(runs.seeded).toFixed(0)} kB`);
  }
  const rows = [await requestRowsRead(seeded), ...(before ? [await requestRowsRead(before)] : [])];
  console.log(`  saved requests read by a seeded boot (one untimed boot per host): ${rows.join(", ")}`);
  if (rows.some((count) => count !== REQUESTS)) process.exitCode = 1;
  const fetched = [...new Set([...runs.seeded, ...runs.empty].flatMap((run) => run.scripts))].sort();
  const editor = fetched.filter((path) => EDITOR_CHUNK.test(path));
  console.log(`  scripts fetched during boot: ${fetched.join(", ")}`);
  console.log(`  code editor in the boot path: ${editor.length === 0 ? "no" : `YES (${editor.join(", ")})`}`);
  if (editor.length > 0) process.exitCode = 1;
} finally {
  await browser.close();
  for (const host of hosts) await host.stop();
}

/** One cold load in a fresh context: boot time, heap, and the scripts requested until the splash went. */
async function boot(host) {
  const context = await browser.newContext({ viewport: VIEWPORT });
  try {
    const page = await context.newPage();
    const scripts = [];
    // Host calls and scripts until the splash goes; a call sent while none is
    // in flight starts a new round trip of the boot's chain.
    let booted = false;
    let hostCalls = 0;
    let rounds = 0;
    let inFlight = 0;
    let entryBytes = 0;
    let scriptBytes = 0;
    const sizes = [];
    page.on("request", (request) => {
      const url = new URL(request.url());
      if (booted) return;
      if (url.pathname === "/ipc/invoke") {
        hostCalls += 1;
        if (inFlight === 0) rounds += 1;
        inFlight += 1;
        request.response().then(() => (inFlight -= 1), () => (inFlight -= 1));
      }
      if (request.resourceType() === "script" || /\.m?js$/.test(url.pathname)) {
        scripts.push(url.pathname);
        const entry = scripts.length === 1;
        sizes.push(
          request.response().then((response) => response?.body()).then((body) => {
            scriptBytes += body?.length ?? 0;
            if (entry) entryBytes = body?.length ?? 0;
          }, () => undefined),
        );
      }
    });
    // performance.now() counts from the navigation's start (the time origin).
    await page.addInitScript(() => {
      const watch = () => {
        new MutationObserver((_, observer) => {
          if (!document.getElementById("app-splash")) {
            window.__splashRemovedAt = performance.now();
            observer.disconnect();
          }
        }).observe(document.documentElement, { childList: true, subtree: true });
      };
      if (document.documentElement) watch();
      else document.addEventListener("readystatechange", watch, { once: true });
    });
    await page.goto(host.pageUrl());
    await page.waitForFunction(() => window.__splashRemovedAt !== undefined, null, { timeout: 30_000 });
    booted = true;
    await Promise.all(sizes);
    await page.getByRole("tablist", { name: "Open tabs" }).waitFor();
    const bootMs = await page.evaluate(() => window.__splashRemovedAt);

    const cdp = await context.newCDPSession(page);
    const used = (await cdp.send("Runtime.getHeapUsage")).usedSize;
    await cdp.send("HeapProfiler.collectGarbage");
    const live = (await cdp.send("Runtime.getHeapUsage")).usedSize;
    return { bootMs, heapMb: used / 2 ** 20, liveHeapMb: live / 2 ** 20, scripts, hostCalls, rounds, entryBytes, scriptBytes };
  } finally {
    await context.close();
  }
}

/**
 * The rows the requests' SELECT answered in one more boot, untimed: the page reads long answers as a
 * blob, whose body the browser's network events do not keep, so the page's own fetch is watched here.
 */
async function requestRowsRead(host) {
  const context = await browser.newContext({ viewport: VIEWPORT });
  try {
    const page = await context.newPage();
    await page.addInitScript(() => {
      const fetchOf = window.fetch.bind(window);
      window.__requestRows = 0;
      window.fetch = async (input, init) => {
        const response = await fetchOf(input, init);
        if (String(input).endsWith("/ipc/invoke") && typeof init?.body === "string" && init.body.includes("FROM requests")) {
          response.clone().json().then((answer) => {
            if (Array.isArray(answer?.value)) window.__requestRows = Math.max(window.__requestRows, answer.value.length);
          }, () => undefined);
        }
        return response;
      };
    });
    await page.goto(host.pageUrl());
    await page.getByRole("tablist", { name: "Open tabs" }).waitFor();
    await page.waitForFunction((count) => window.__requestRows >= count, REQUESTS, { timeout: 10_000 }).catch(() => undefined);
    return page.evaluate(() => window.__requestRows);
  } finally {
    await context.close();
  }
}

function seed(host) {
  // Ten collections of a hundred requests each, about 600 bytes a row.
  host.sqlite(`
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9)
INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at)
SELECT 'c-' || i, 'default-workspace', NULL, 'Collection ' || i, i, 1, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${REQUESTS - 1})
INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, is_favorite, sort_order, created_at, updated_at)
SELECT 'r-' || i, 'c-' || (i % 10), 'Request ' || i, CASE i % 4 WHEN 0 THEN 'GET' WHEN 1 THEN 'POST' WHEN 2 THEN 'PUT' ELSE 'DELETE' END,
  'http://127.0.0.1:9/api/items/' || i,
  '[{"id":"h1","key":"Accept","value":"application/json","enabled":true},{"id":"h2","key":"X-Trace","value":"' || hex(randomblob(16)) || '","enabled":true}]',
  '[{"id":"p1","key":"page","value":"1","enabled":true}]', 'json', '{"data":"' || substr(hex(randomblob(150)), 1, 300) || '"}',
  'none', '{"type":"none"}', 0, i, 1, 1 FROM n;
COMMIT;
`);
  const [{ count }] = host.sqlite("SELECT COUNT(*) AS count FROM requests");
  if (count !== REQUESTS) throw new Error(`seeded ${count} requests, not ${REQUESTS}`);
}

function fmtMs(ms) {
  return `${ms.toFixed(0).padStart(5)} ms`;
}

function fmtMb(mb) {
  return `${mb.toFixed(1).padStart(5)} MB`;
}
