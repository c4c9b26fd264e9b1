import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import Ajv from "ajv";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { toLoopback } from "./postman/loopbackCollection";
import { runNewman, type NewmanTest } from "./postman/newmanRun";
import { comparableOwnExport } from "./postman/ownFormat";
import { agreement, wireOf, type Wire } from "./postman/wire";
import { startEchoServer, type EchoServer } from "./support/loopback.mjs";
import { bootPage, openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// Real Postman collections through this program and through newman, the
// format's reference runner, both against one loopback echo server: each file
// is imported through the import dialog and run by the collection runner, and
// what reached the server and the tests' results are compared with newman
// running the file. The file is then exported through the export dialog,
// checked with the v2.1 schema and run by newman again; the own format's
// export, imported and exported once more, must come back the same, and the
// first requests of the file (those before any name repeats, at most three)
// are sent one by one through the editor of that fresh copy and compared with
// what newman sent. newman runs against a second echo server at the same time
// as the page works. The agreement is printed per file and in all.

const CORPUS = join(process.cwd(), "../shared/testdata/postman-corpus");
const SCHEMAS = join(process.cwd(), "../shared/testdata/postman-schema");
// CORPUS_ONLY=pattern runs the files whose names match it.
const files = existsSync(CORPUS) ? readdirSync(CORPUS).filter((name) => name.endsWith(".postman_collection.json") && new RegExp(process.env.CORPUS_ONLY ?? "").test(name)).sort() : [];

const ajv = new Ajv({ strict: false, allErrors: false });
const schema = (version: string) => ajv.compile(JSON.parse(readFileSync(join(SCHEMAS, version, "collection.json"), "utf8")));
const validators = existsSync(SCHEMAS) ? { "v2.0.0": schema("v2.0.0"), "v2.1.0": schema("v2.1.0") } : null;

let page: Page;
let server: EchoServer;
let newmanServer: EchoServer;
let folder = "";

interface Row {
  file: string;
  accepted: boolean;
  requests: number;
  runWire: string;
  sendWire: string;
  exportWire: string;
  tests: string;
  lacking: string[];
  ownFormat: string;
}
const rows: Row[] = [];
const totals = { runSame: 0, runTotal: 0, sendSame: 0, sendTotal: 0, exportSame: 0, exportTotal: 0 };

const dialog = () => page.getByRole("dialog");
const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const folderNamed = (name: string) => page.locator("[data-folder-name]", { hasText: new RegExp(`^${escapeRegExp(name)}$`) }).first();
const runner = () => page.locator("[data-runner-view]");

async function importFile(path: string, expectedName: string) {
  await host.queueDialogAnswers([path]);
  await page.getByTestId("sidebar").getByRole("button", { name: "Add", exact: true }).click();
  await page.getByRole("menuitem", { name: "Import collection" }).click();
  await dialog().getByRole("button", { name: "Import", exact: true }).waitFor().catch(async (error) => {
    throw new Error(`${error}\n${await page.locator("body").innerText()}`);
  });
  await dialog().getByRole("button", { name: "Import", exact: true }).click();
  await dialog().waitFor({ state: "detached" });
  await folderNamed(expectedName).waitFor();
}

async function exportCollection(name: string, format: "Korvane" | "Postman", path: string): Promise<string> {
  await folderNamed(name).click({ button: "right" });
  await page.getByRole("menuitem", { name: "Export collection" }).click();
  await dialog().getByRole("button", { name: format, exact: true }).click();
  // The run of the export is compared with the original's, so it keeps the credentials.
  const secrets = dialog().getByRole("checkbox", { name: "Secrets (tokens, passwords)" });
  if ((await secrets.getAttribute("aria-checked")) !== "true") await secrets.click();
  await host.queueDialogAnswers([path]);
  await dialog().getByRole("button", { name: "Export", exact: true }).click();
  await dialog().waitFor({ state: "detached" });
  return readFileSync(path, "utf8");
}

interface ReportResult {
  name: string;
  errorMessage: string | null;
  tests: Array<{ name: string; status: string; error: string | null }>;
}

/** Runs the collection in the runner; gives what reached the server and the run's JSON report. */
async function runInRunner(name: string, reportPath: string): Promise<{ wire: Wire[]; results: ReportResult[] }> {
  await folderNamed(name).click({ button: "right" });
  await page.getByRole("menuitem", { name: "Run", exact: true }).click();
  await page.locator("[data-runner-title]", { hasText: new RegExp(`^${escapeRegExp(name)}$`) }).waitFor();
  const since = server.received.length;
  await page.locator("[data-settings-run]").click();
  await page.locator('[data-runner-view][data-runner-phase="completed"]').waitFor({ timeout: 120_000 });
  const wire = server.received.slice(since).map(wireOf);
  await host.queueDialogAnswers([reportPath]);
  await runner().getByRole("button", { name: "JSON", exact: true }).click();
  await expect.poll(() => existsSync(reportPath), { timeout: 10_000 }).toBe(true);
  const results = (JSON.parse(readFileSync(reportPath, "utf8")) as { results: ReportResult[] }).results;
  await page.getByRole("button", { name: "Back to setup" }).click();
  return { wire, results };
}

// newman's agents connect to its own echo server, so its run and the page's may overlap.
async function newmanWire(document: object): Promise<{ wire: Wire[]; tests: NewmanTest[] }> {
  const since = newmanServer.received.length;
  const tests = await runNewman(document, Number(new URL(newmanServer.origin).port));
  return { wire: newmanServer.received.slice(since).map(wireOf), tests };
}

/** The first requests in the file's order, up to `most`, ending before the first name that is not unique. */
function leadingRequests(items: unknown, most: number): string[] {
  const names: string[] = [];
  const walk = (list: unknown) => {
    if (!Array.isArray(list)) return;
    for (const item of list as Array<Record<string, unknown>>) {
      if (Array.isArray(item.item) && item.item.length > 0) walk(item.item);
      else if (item.request !== undefined && item.request !== null) names.push(String(item.name ?? ""));
    }
  };
  walk(items);
  const leading: string[] = [];
  for (const name of names) {
    if (leading.length === most || names.filter((other) => other === name).length > 1) break;
    leading.push(name);
  }
  return leading;
}

/** Opens the stored request of that name through the request search and sends it; gives what reached the server. */
async function sendThroughEditor(rootName: string, name: string): Promise<Wire[]> {
  const id = String(
    host.sqlite(
      "WITH RECURSIVE tree(id) AS (SELECT id FROM collections WHERE parent_id IS NULL AND name = " +
        `'${rootName.replaceAll("'", "''")}'` +
        ` UNION ALL SELECT c.id FROM collections c JOIN tree t ON c.parent_id = t.id) SELECT id FROM requests WHERE collection_id IN (SELECT id FROM tree) AND name = '${name.replaceAll("'", "''")}'`,
    )[0].id,
  );
  await page.getByRole("button", { name: "Search requests" }).click();
  await page.getByPlaceholder("Search… or method:QUERY").fill(name);
  await page.locator(`[data-request-search-item="${id}"]`).click();
  await page.getByPlaceholder("Search… or method:QUERY").fill("");
  await page.getByRole("button", { name: "Search requests" }).click();
  const send = page.locator("[data-request-editor]").getByRole("button", { name: "Send", exact: true });
  await page.getByRole("tablist", { name: "Open tabs" }).getByRole("tab", { name: new RegExp(escapeRegExp(name)), selected: true }).waitFor();
  // The new tab has no response yet.
  await page.locator("[data-status-line]").waitFor({ state: "detached" });
  const since = server.received.length;
  await send.click();
  // The send is over when its response, or the failure in its place, is shown.
  await page.locator("[data-status-line]").waitFor({ timeout: 30_000 });
  await expect.poll(() => send.isEnabled()).toBe(true);
  const wire = server.received.slice(since).map(wireOf);
  if (wire.length === 0) console.log(`${rootName}: "${name}" sent nothing: ${(await page.locator("[data-response-panel]").innerText()).slice(0, 300)}`);
  return wire;
}

// The members a run's scripts reached for that the script API does not have.
function lackingMembers(results: readonly ReportResult[]): string[] {
  const found = new Set<string>();
  const texts = results.flatMap((result) => [result.errorMessage ?? "", ...result.tests.map((test) => test.error ?? "")]);
  for (const text of texts) {
    for (const match of text.matchAll(/(\S+) is not part of the script API/g)) found.add(match[1]);
    for (const match of text.matchAll(/'([\w$]+)' is not defined/g)) found.add(match[1]);
    for (const match of text.matchAll(/Forbidden identifier: ([\w$]+)/g)) found.add(match[1]);
    for (const match of text.matchAll(/([\w$]+)\(\) is not allowed/g)) found.add(match[1]);
    // `this` is undefined at a strict script's top level.
    for (const match of text.matchAll(/Cannot (?:set|read) properties of undefined \((?:setting|reading) '([\w$]+)'\)/g)) found.add(`this.${match[1]}`);
  }
  return [...found].sort();
}

const testKey = (request: string, name: string, passed: boolean) => `${request}\u0000${name}\u0000${passed ? "pass" : "fail"}`;

function countRequests(items: unknown): number {
  let count = 0;
  const stack = [items];
  while (stack.length > 0) {
    const list = stack.pop();
    if (!Array.isArray(list)) continue;
    for (const item of list as Array<Record<string, unknown>>) {
      if (Array.isArray(item.item) && item.item.length > 0) stack.push(item.item);
      else if (item.request !== undefined && item.request !== null) count += 1;
    }
  }
  return count;
}

const storedRequestCount = (rootName: string) =>
  Number(
    host.sqlite(
      "WITH RECURSIVE tree(id) AS (SELECT id FROM collections WHERE parent_id IS NULL AND name = " +
        `'${rootName.replaceAll("'", "''")}'` +
        " UNION ALL SELECT c.id FROM collections c JOIN tree t ON c.parent_id = t.id) SELECT count(*) AS n FROM requests WHERE collection_id IN (SELECT id FROM tree)",
    )[0].n,
  );

// An empty tree, so the collection imported next is in view.
async function emptyWorkspace() {
  host.sqlite("DELETE FROM requests; DELETE FROM environments; DELETE FROM collections;");
  await bootPage(page, host);
}

const percent = (same: number, total: number) => `${same}/${total} (${total === 0 ? 100 : Math.round((same / total) * 1000) / 10}%)`;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "korvane-corpus-"));
  server = await startEchoServer();
  newmanServer = await startEchoServer();
  await startBrowserAndHost({ host: { home: folder } });
  page = await openBootedPage(browser.context, host);
});

afterAll(async () => {
  const lines = rows.map((row) => [row.file, row.accepted ? "yes" : "no", row.requests, row.runWire, row.sendWire, row.exportWire, row.tests, row.lacking.join(" ") || "-", row.ownFormat].join(" | "));
  console.log(
    [
      "corpus agreement: file | schema accepts | requests | runner wire vs newman | editor sends vs newman | export under newman vs original | tests | script API members lacking | own format round trip",
      ...lines,
      `in all: runner wire ${percent(totals.runSame, totals.runTotal)}, editor sends ${percent(totals.sendSame, totals.sendTotal)}, export wire ${percent(totals.exportSame, totals.exportTotal)}`,
    ].join("\n"),
  );
  await stopBrowserAndHost();
  await server?.close();
  await newmanServer?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

describe.skipIf(files.length === 0 || !validators)("the Postman corpus through the program and newman", () => {
  it.each(files)("%s", async (file) => {
    const short = file.replace(/\.postman_collection\.json$/, "");
    const original = JSON.parse(readFileSync(join(CORPUS, file), "utf8")) as { info?: { schema?: string }; item?: unknown };
    const version = String(original.info?.schema ?? "").includes("v2.0.0") ? "v2.0.0" : "v2.1.0";
    const accepted = validators![version](original) === true;
    const { document, dropped } = toLoopback(original, server.origin, short);
    expect(dropped, "every request points at the loopback server").toEqual([]);
    const path = join(folder, `${short}.json`);
    writeFileSync(path, JSON.stringify(document));
    await emptyWorkspace();

    const referenceRun = newmanWire(document);
    await importFile(path, short);
    const requests = countRequests(document.item);
    expect(storedRequestCount(short)).toBe(requests);
    const run = await runInRunner(short, join(folder, `${short}.run.json`));
    const reference = await referenceRun;
    const runAgreement = agreement(reference.wire, run.wire);

    const exported = JSON.parse(await exportCollection(short, "Postman", join(folder, `${short}.export.json`)));
    expect(validators!["v2.1.0"](exported), JSON.stringify(validators!["v2.1.0"].errors?.slice(0, 3))).toBe(true);
    const exportRun = newmanWire(exported);

    const own = await exportCollection(short, "Korvane", join(folder, `${short}.korvane.json`));
    await emptyWorkspace();
    await importFile(join(folder, `${short}.korvane.json`), short);
    const ownAgain = await exportCollection(short, "Korvane", join(folder, `${short}.again.korvane.json`));
    const ownSame = JSON.stringify(comparableOwnExport(ownAgain)) === JSON.stringify(comparableOwnExport(own));
    expect(comparableOwnExport(ownAgain)).toEqual(comparableOwnExport(own));

    // The copy just imported is as the file was: its first requests go out as newman's did.
    const sent: Wire[] = [];
    for (const name of leadingRequests(document.item, 3)) sent.push(...(await sendThroughEditor(short, name)));
    const leading = leadingRequests(document.item, 3).length;
    const sendAgreement = agreement(reference.wire, sent);
    const sendSame = sendAgreement.same;

    const again = await exportRun;
    const exportAgreement = agreement(reference.wire, again.wire);

    const expectedTests = reference.tests.map((test) => testKey(test.request, test.name, test.passed)).sort();
    const actualTests = run.results.flatMap((result) => result.tests.map((test) => testKey(result.name, test.name, test.status === "passed"))).sort();
    const sameTests = JSON.stringify(expectedTests) === JSON.stringify(actualTests);
    const lacking = lackingMembers(run.results);

    totals.runSame += runAgreement.same;
    totals.runTotal += runAgreement.total;
    totals.sendSame += Math.min(sendSame, leading);
    totals.sendTotal += leading;
    totals.exportSame += exportAgreement.same;
    totals.exportTotal += exportAgreement.total;
    rows.push({
      file: short,
      accepted,
      requests,
      runWire: percent(runAgreement.same, runAgreement.total),
      sendWire: percent(Math.min(sendSame, leading), leading),
      exportWire: percent(exportAgreement.same, exportAgreement.total),
      tests: sameTests ? `same (${expectedTests.length})` : `differ (${expectedTests.length} vs ${actualTests.length})`,
      lacking,
      ownFormat: ownSame ? "equal" : "differs",
    });
    if (run.wire.length < reference.wire.length) {
      const failures = [...new Set(run.results.map((result) => result.errorMessage).filter((message) => message))].slice(0, 3);
      console.log(`${short}: the runner sent ${run.wire.length} of ${reference.wire.length}; failures: ${JSON.stringify(failures)}`);
    }
    if (runAgreement.unmatched) console.log(`${short}: sent by newman alone ${JSON.stringify(runAgreement.unmatched.expected)}\n by the runner alone ${JSON.stringify(runAgreement.unmatched.actual)}`);
    if (sendSame < leading) console.log(`${short}: sent through the editor ${JSON.stringify(sent).slice(0, 600)}`);
    if (exportAgreement.unmatched) console.log(`${short}: sent for the original alone ${JSON.stringify(exportAgreement.unmatched.expected)}\n for the export alone ${JSON.stringify(exportAgreement.unmatched.actual)}`);
  });
});
