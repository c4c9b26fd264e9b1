// Times collection files through the import and export dialogs in Debian's
// chromium against `korvane --serve`: the preview and the stored import of a
// 10 MB Postman file (5,000 requests in 500 folders), the export to each
// format, and an own export -> import (Replace) -> export round trip, which
// must give the same text but for `exportedAt`.
// Baselines in the same run: postman-collection (Postman's own reader) loading
// the same file, the sqlite3 shell inserting the same number of rows in one
// transaction, and postman-collection writing the loaded collection back out.
// Run from the repository root after building the page and the host:
//   node bench/exchange.mjs [runs]        (KORVANE_BINARY picks another host)
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium, VIEWPORT } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { bootPage } from "../e2e/support/page.mjs";
import { median } from "./support.mjs";

const { Collection } = createRequire(import.meta.url)("postman-collection");

const RUNS = Number(process.argv[2] ?? 3);
const GOALS = { preview: 1500, confirm: 10_000, export: 1000 };
const SHAPE = { topFolders: 50, subFolders: 9, requestsPerFolder: 10 };

/** A Postman v2.1 document of 500 folders (50 with 9 below each) and 5,000 requests, about 10 MB. */
function bigCollection() {
  const filler = "x".repeat(1400);
  let serial = 0;
  const request = () => {
    serial += 1;
    return {
      name: `Request ${serial}`,
      event: serial % 10 === 0 ? [{ listen: "test", script: { exec: ["pm.test('ok', () => pm.response.to.have.status(200));"] } }] : undefined,
      request: {
        method: serial % 2 ? "GET" : "POST",
        header: [{ key: "Accept", value: "application/json" }, { key: "X-Request", value: String(serial) }],
        url: { raw: `http://127.0.0.1:9/items/${serial}?page=1`, host: ["127", "0", "0", "1"], port: "9", path: ["items", String(serial)], query: [{ key: "page", value: "1" }] },
        body: { mode: "raw", raw: JSON.stringify({ serial, note: filler }), options: { raw: { language: "json" } } },
        auth: { type: "bearer", bearer: [{ key: "token", value: `token-${serial}` }] },
      },
    };
  };
  const requests = () => Array.from({ length: SHAPE.requestsPerFolder }, request);
  const item = Array.from({ length: SHAPE.topFolders }, (_, top) => ({
    name: `Folder ${top}`,
    item: [...Array.from({ length: SHAPE.subFolders }, (_, sub) => ({ name: `Folder ${top}.${sub}`, item: requests() })), ...requests()],
  }));
  return { info: { name: "Bench", schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json" }, item, variable: [{ key: "base", value: "http://127.0.0.1:9" }] };
}

const time = (work) => {
  const started = performance.now();
  work();
  return performance.now() - started;
};

// Playwright's own waits look again after growing pauses, up to 500 ms apart, which put up to half a
// second of waiting into a figure; the timed waits look at the page on every frame instead.
const dialogShows = (page, text, timeout) =>
  page.waitForFunction((wanted) => document.querySelector('[role="dialog"]')?.textContent?.includes(wanted) === true, text, { polling: "raf", timeout });
const dialogGone = (page, timeout) => page.waitForFunction(() => document.querySelector('[role="dialog"]') === null, null, { polling: "raf", timeout });

async function timed(work) {
  const started = performance.now();
  await work();
  return performance.now() - started;
}

const folder = mkdtempSync(join(tmpdir(), "korvane-bench-exchange-"));
const file = join(folder, "bench.postman.json");
const text = JSON.stringify(bigCollection());
writeFileSync(file, text);
const browser = await launchChromium();
const runs = [];
try {
  for (let run = 0; run < RUNS; run++) runs.push(await measure(run));
} finally {
  await browser.close();
  rmSync(folder, { recursive: true, force: true });
}

const pick = (key) => median(runs.map((run) => run[key]));
const range = (key) => `${Math.min(...runs.map((run) => run[key])).toFixed(0)}–${Math.max(...runs.map((run) => run[key])).toFixed(0)} ms`;
const line = (label, key, base, goal) => {
  const value = pick(key);
  const baseline = pick(base);
  console.log(
    `  ${label.padEnd(34)} ${value.toFixed(0).padStart(6)} ms (${range(key)})   baseline ${baseline.toFixed(0).padStart(6)} ms   ratio ${(value / baseline).toFixed(2).padStart(6)}   goal < ${goal} ms: ${value < goal ? "met" : "MISSED"}`,
  );
};
console.log(`collection files, median of ${RUNS} runs; ${(text.length / 1e6).toFixed(1)} MB Postman file, 500 folders, 5,000 requests`);
console.log("  baselines: postman-collection loading the file; sqlite3 inserting 5,500 rows in one transaction; postman-collection writing it out");
line("import preview (click -> preview)", "preview", "peerLoad", GOALS.preview);
line("import confirm (click -> stored)", "confirm", "rawInsert", GOALS.confirm);
line("export, own format", "exportOwn", "peerWrite", GOALS.export);
line("export, Postman v2.1", "exportPostman", "peerWrite", GOALS.export);
const identical = runs.every((run) => run.roundTripIdentical);
console.log(`  own export -> import (Replace) -> export, same text but exportedAt: ${identical ? "yes" : "NO"} (${runs.map((run) => run.ownBytes).join(", ")} bytes)`);

async function measure(run) {
  const host = await startServeHost();
  const context = await browser.newContext({ viewport: VIEWPORT });
  try {
    const page = await context.newPage();
    await bootPage(page, host, { timeout: 60_000 });
    const dialog = page.getByRole("dialog");

    const peerLoad = time(() => new Collection(JSON.parse(readFileSync(file, "utf8"))).forEachItem(() => {}));
    const peerWrite = time(() => JSON.stringify(new Collection(JSON.parse(text)).toJSON(), null, 2));
    const rawInsert = rawInsertTime(host);

    await host.queueDialogAnswers([file]);
    await page.getByTestId("sidebar").getByRole("button", { name: "Add", exact: true }).click();
    const preview = await timed(async () => {
      await page.getByRole("menuitem", { name: "Import collection" }).click();
      await dialogShows(page, "Format: Postman", 60_000);
    });
    const confirm = await timed(async () => {
      await dialog.getByRole("button", { name: "Import", exact: true }).click({ timeout: 120_000 });
      await dialogGone(page, 120_000);
    });
    const stored = Number(host.sqlite("SELECT count(*) AS n FROM requests WHERE name LIKE 'Request %'")[0].n);
    if (stored !== 5000) throw new Error(`stored ${stored} requests, not 5000`);

    const exportTo = async (format, path) => {
      // Past 200 requests the view lists requests flat, without folder rows: export the selected collection.
      await page.getByTestId("sidebar").getByRole("button", { name: "More", exact: true }).click();
      await page.getByRole("menuitem", { name: "Export" }).click();
      await dialog.getByRole("button", { name: format, exact: true }).click();
      await host.queueDialogAnswers([path]);
      const took = await timed(async () => {
        await dialog.getByRole("button", { name: "Export", exact: true }).click({ timeout: 120_000 });
        await dialogGone(page, 60_000);
      });
      return { took, text: readFileSync(path, "utf8") };
    };
    const own = await exportTo("Korvane", join(folder, `own-${run}.korvane.json`));
    const postman = await exportTo("Postman", join(folder, `postman-${run}.json`));

    // Replace takes the file's ids back, as the collection they name is deleted first.
    await host.queueDialogAnswers([join(folder, `own-${run}.korvane.json`)]);
    await page.getByTestId("sidebar").getByRole("button", { name: "Add", exact: true }).click();
    await page.getByRole("menuitem", { name: "Import collection" }).click();
    await dialog.getByText("already exists").waitFor({ timeout: 60_000 });
    await dialog.getByRole("button", { name: "Replace", exact: true }).click();
    await dialog.getByRole("button", { name: "Import", exact: true }).click({ timeout: 120_000 });
    await dialog.waitFor({ state: "detached", timeout: 120_000 });
    const again = await exportTo("Korvane", join(folder, `again-${run}.korvane.json`));
    const withoutTime = (written) => written.replace(/"exportedAt": "[^"]*"/, "");
    const [first, second] = [withoutTime(own.text).split("\n"), withoutTime(again.text).split("\n")];
    const differs = first.findIndex((line, index) => line !== second[index]);
    if (differs >= 0) console.log(`  run ${run + 1}: the round trip differs first at line ${differs + 1}: ${JSON.stringify(first[differs])} -> ${JSON.stringify(second[differs])}`);
    return { peerLoad, peerWrite, rawInsert, preview, confirm, exportOwn: own.took, exportPostman: postman.took, roundTripIdentical: withoutTime(own.text) === withoutTime(again.text), ownBytes: own.text.length };
  } finally {
    await context.close();
    await host.stop();
  }
}

// The same number of rows as the import stores, written by the sqlite3 shell into a scratch table pair.
function rawInsertTime(host) {
  const rows = [];
  for (let index = 0; index < 500; index++) rows.push(`INSERT INTO bench_folders VALUES ('f${index}', 'Folder ${index}', ${index});`);
  const body = JSON.stringify({ note: "x".repeat(1500) }).replace(/'/g, "''");
  for (let index = 0; index < 5000; index++) rows.push(`INSERT INTO bench_requests VALUES ('r${index}', 'f${index % 500}', 'Request ${index}', '${body}');`);
  const sql = `CREATE TABLE bench_folders (id TEXT PRIMARY KEY, name TEXT, sort_order INTEGER); CREATE TABLE bench_requests (id TEXT PRIMARY KEY, folder TEXT, name TEXT, body TEXT); BEGIN; ${rows.join("\n")} COMMIT;`;
  const took = time(() => host.sqlite(sql, "bench-baseline.db"));
  return took;
}
