import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startEchoServer, type Echo, type EchoServer } from "./support/loopback.mjs";
import { bootPage, openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// The collection runner in chromium against `korvane --serve`: collections
// seeded into korvane.db, a loopback echo server as the far end, data files
// and reports in the host's home folder, reports read back by jq, xmllint,
// junitparser and chromium itself.

let page: Page;
let server: EchoServer;
let received: Echo[] = [];

const PYTHON = "/usr/bin/python3";
const sql = (text: string) => `'${text.replaceAll("'", "''")}'`;
let order = 0;

function insertFolder(id: string, name: string, parent: string | null = null) {
  order += 1;
  host.sqlite(
    "INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES " +
      `(${sql(id)}, 'default-workspace', ${parent === null ? "NULL" : sql(parent)}, ${sql(name)}, ${order}, ${order}, ${order});`,
  );
}

interface SeedRequest {
  id: string;
  folder: string;
  url?: string;
  method?: string;
  tags?: string[];
  tests?: string;
  preRequest?: string;
}

function insertRequest({ id, folder, url = `{{base}}/${id}`, method = "GET", tags = [], tests = "", preRequest = "" }: SeedRequest) {
  order += 1;
  const scripts = JSON.stringify({ preRequest, postResponse: "", tests });
  host.sqlite(
    "INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, scripts_json, tags_json, is_favorite, sort_order, created_at, updated_at) VALUES " +
      `(${sql(id)}, ${sql(folder)}, ${sql(id)}, ${sql(method)}, ${sql(url)}, '[]', '[]', 'none', '', 'none', '{"type":"none"}', ${sql(scripts)}, ${sql(JSON.stringify(tags))}, 0, ${order}, ${order}, ${order});`,
  );
}

const HOSTILE_METHOD = "<img src=x onerror=window.__pwned=1>";
const HOSTILE_BODY = "<script>window.__pwned=2</script><b>bold</b>";

beforeAll(async () => {
  server = await startEchoServer((echo, response) => {
    if (echo.url === "/hostile") {
      response.writeHead(200, { "content-type": "text/html" }).end(HOSTILE_BODY);
      return true;
    }
    // A JSON text whose string holds half of a surrogate pair, as JSON writers write one.
    if (echo.url === "/surrogate") {
      response.writeHead(200, { "content-type": "application/json" }).end('{"v":"a\\ud800c"}');
      return true;
    }
    return false;
  });
  received = server.received;
  await startBrowserAndHost();
  await (await openBootedPage(browser.context, host)).close();

  host.sqlite(
    "INSERT INTO environments (id, workspace_id, collection_id, name, variables_json, sort_order, created_at, updated_at) VALUES " +
      `('env-global', 'default-workspace', NULL, 'Loopback', ${sql(JSON.stringify([{ id: "g1", key: "base", value: server.origin, enabled: true }]))}, 0, 0, 0);` +
      "UPDATE settings SET value_json = json_set(value_json, '$.activeGlobalEnvironmentId', 'env-global');",
  );
  // Shop: login and list at the root, create in Orders, refund in Orders / Refunds.
  insertFolder("shop", "Shop");
  insertRequest({ id: "login", folder: "shop", tags: ["Smoke"] });
  insertRequest({ id: "list", folder: "shop", tags: ["slow"] });
  insertFolder("orders", "Orders", "shop");
  insertFolder("refunds", "Refunds", "orders");
  insertRequest({ id: "refund", folder: "refunds", tags: ["smoke", "SLOW"] });
  insertRequest({ id: "create", folder: "orders", method: "POST", tags: ["smoke"] });
  // Data: one request that sends the row's columns.
  insertFolder("data", "Data");
  insertRequest({
    id: "who",
    folder: "data",
    url: "{{base}}/who?user={{user}}&note={{note}}",
    tests: 'pm.test("row", () => pm.expect(typeof pm.iterationData.get("user")).to.equal("string"));',
  });
  // Loops: second loops back to FIRST twice, third names a request that is not there.
  insertFolder("loops", "Loops");
  insertRequest({ id: "first", folder: "loops" });
  insertRequest({
    id: "second",
    folder: "loops",
    tests: 'const n = Number(pm.variables.get("n") || 0) + 1; pm.variables.set("n", String(n)); if (n < 3) pm.execution.setNextRequest("FIRST");',
  });
  insertRequest({ id: "third", folder: "loops", tests: 'pm.execution.setNextRequest("nowhere");' });
  insertRequest({ id: "fourth", folder: "loops" });
  // Stops: the second of five fails its test.
  insertFolder("stops", "Stops");
  for (const name of ["s1", "s2", "s3", "s4", "s5"]) {
    insertRequest({ id: name, folder: "stops", tests: name === "s2" ? 'pm.test("fails", () => pm.expect(1).to.equal(2));' : "" });
  }
  // Hostile: names, a method and a response built to run script in a report.
  insertFolder("hostile", "Hostile <script>window.__pwned=3</script> & 'Co'");
  insertRequest({ id: "hostile", folder: "hostile", tests: 'pm.test("echoes", () => { throw new Error(pm.response.text()); });' });
  insertRequest({ id: "odd-method", folder: "hostile", method: HOSTILE_METHOD });
  insertRequest({ id: "fine", folder: "hostile", tests: 'pm.test("ok", () => pm.response.to.have.status(200));' });
  // Halves: a response with a lone surrogate and an assertion on it that fails.
  insertFolder("halves", "Halves");
  insertRequest({ id: "surrogate", folder: "halves", tests: 'pm.test("v is abc", () => pm.expect(pm.response.json().v).to.equal("abc"));' });

  page = await browser.context.newPage();
  await bootPage(page, host);
});

afterAll(async () => {
  await page?.close();
  await stopBrowserAndHost();
  await server?.close();
});

const runner = () => page.locator("[data-runner-view]");
const phase = () => runner().getAttribute("data-runner-phase");
const queueNames = () => page.locator("[data-queue-row] [data-queue-name]").allInnerTexts();
const paths = (since: number) => received.slice(since).map((echo) => new URL(echo.url, "http://x").pathname.slice(1));

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

async function openRunnerOn(name: string) {
  await page.locator("[data-folder-name]", { hasText: new RegExp(`^${escapeRegExp(name)}$`) }).click({ button: "right" });
  await page.getByRole("menuitem", { name: "Run", exact: true }).click();
  await page.locator("[data-runner-title]", { hasText: new RegExp(`^${escapeRegExp(name)}$`) }).waitFor();
}

async function runAndWait(expected: "completed" | "cancelled" = "completed") {
  await page.locator("[data-settings-run]").click();
  await page.locator(`[data-runner-view][data-runner-phase="${expected}"]`).waitFor({ timeout: 30_000 });
}

const resultRows = () =>
  page.locator("[data-result-row]").evaluateAll((rows) =>
    rows.map((row) => `${row.getAttribute("data-result-row")} ${row.querySelector("[data-result-name]")?.textContent ?? ""}`),
  );

async function setSwitch(label: string, on: boolean) {
  const control = runner().getByRole("switch", { name: label });
  if ((await control.getAttribute("aria-checked")) !== String(on)) await control.click();
}

async function backToSetup() {
  await page.getByRole("button", { name: "Back to setup" }).click();
  await page.locator("[data-runner-settings]").waitFor();
}

async function loadDataFile(name: string, text: string) {
  const file = path.join(host.home, name);
  writeFileSync(file, text);
  await host.queueDialogAnswers([file]);
  await runner().getByRole("button", { name: /Select file|\.(csv|json|txt)$/ }).click();
}

describe("the collection runner", () => {
  it("queues a collection depth first with folder paths, a folder alone with the same paths, and runs them in that order", async () => {
    await openRunnerOn("Shop");
    expect(await queueNames()).toEqual(["login", "list", "create", "refund"]);
    expect(await page.locator("[data-queue-row] > span:last-child").allInnerTexts()).toEqual(["root", "root", "Orders", "Orders / Refunds"]);
    expect(await page.locator("[data-scope-size]").innerText()).toBe("4 requests in scope");
    const since = received.length;
    await runAndWait();
    expect(paths(since)).toEqual(["login", "list", "create", "refund"]);
    expect(await resultRows()).toEqual(["passed login", "passed list", "passed Orders/create", "passed Orders / Refunds/refund"]);

    const chevron = page.locator('[data-tree-row="folder:shop"]').getByRole("button", { name: "Expand folder" });
    if (await chevron.count()) await chevron.click();
    await openRunnerOn("Orders");
    expect(await queueNames()).toEqual(["create", "refund"]);
    expect(await page.locator("[role=tab], [data-tab-id]").filter({ hasText: "Runner · " }).count()).toBe(1);
  });

  it("runs only what the tag filter lets through", async () => {
    await openRunnerOn("Shop");
    // Typed key by key, the commas and spaces stay in the field.
    await runner().getByLabel("Include tags").pressSequentially("smoke, none");
    expect(await runner().getByLabel("Include tags").inputValue()).toBe("smoke, none");
    await runner().getByLabel("Exclude tags").pressSequentially("slow, ");
    expect(await runner().getByLabel("Exclude tags").inputValue()).toBe("slow, ");
    const since = received.length;
    await runAndWait();
    // refund is tagged smoke but also SLOW; list has no smoke tag.
    expect(paths(since)).toEqual(["login", "create"]);
  });

  it("feeds a CSV file's rows to the iterations, BOM, CRLF, quotes and short rows included", async () => {
    await openRunnerOn("Data");
    await loadDataFile("users.csv", '\uFEFFuser,note\r\nann,"a, ""quoted"" note"\r\n\r\nbob\r\ncid,third\r\n');
    await expect.poll(() => page.locator("[data-data-rows]").innerText()).toBe("3 rows loaded into iterationData");
    expect(await runner().getByLabel("Iterations").inputValue()).toBe("3");
    await runner().getByLabel("Iterations").fill("2");
    const since = received.length;
    await runAndWait();
    expect(received.slice(since).map((echo) => new URL(echo.url, "http://x").searchParams.get("note"))).toEqual(['a, "quoted" note', ""]);
    expect(received.slice(since).map((echo) => new URL(echo.url, "http://x").searchParams.get("user"))).toEqual(["ann", "bob"]);
    expect(await resultRows()).toEqual(["passed who", "passed who"]);
  });

  it.each([
    { file: "rows.json", text: '{"user":"x"}', message: "JSON data file must be an array of objects" },
    { file: "rows.json", text: '[{"user":"a"},{"user":"b"},3]', message: "JSON data row 2 must be an object" },
    { file: "broken.json", text: '[{"user":', message: "JSON" },
  ])("refuses $file holding $text and keeps the loaded file", async ({ file, text, message }) => {
    await backToSetupIfShown();
    await loadDataFile(file, text);
    await expect.poll(() => page.locator("[data-data-error]").innerText()).toContain(message);
    expect(await page.locator("[data-data-rows]").innerText()).toBe("3 rows loaded into iterationData");
  });

  it("runs a JSON file's rows with their own keys, __proto__ included, as data", async () => {
    await loadDataFile("proto.json", '[{"user":"dan","note":"n","__proto__":{"polluted":1}},{"user":"eve","note":"n"}]');
    await expect.poll(() => page.locator("[data-data-rows]").innerText()).toBe("2 rows loaded into iterationData");
    const since = received.length;
    await runAndWait();
    expect(received.slice(since).map((echo) => new URL(echo.url, "http://x").searchParams.get("user"))).toEqual(["dan", "eve"]);
    expect(await page.evaluate(() => ({} as Record<string, unknown>).polluted)).toBeUndefined();
  });

  it("loops back on setNextRequest in any letter case and reports a name that matches nothing", async () => {
    await openRunnerOn("Loops");
    const since = received.length;
    await runAndWait();
    expect(paths(since)).toEqual(["first", "second", "first", "second", "first", "second", "third", "fourth"]);
    expect((await resultRows()).filter((row) => row.includes("setNextRequest"))).toEqual(["failed setNextRequest(nowhere)"]);
    expect(await page.locator("[data-result-error]").allInnerTexts()).toEqual(["Next request not found: nowhere"]);
  });

  it.each([
    { parallel: false, expected: ["passed s1", "failed s2"] },
    { parallel: true, expected: ["passed s1", "failed s2", "passed s3", "passed s4", "passed s5"] },
  ])("stops on failure after the failed result, or after its iteration in parallel (parallel $parallel)", async ({ parallel, expected }) => {
    await openRunnerOn("Stops");
    await setSwitch("Stop on failure", true);
    await setSwitch("Run in parallel", parallel);
    await runner().getByLabel("Iterations").fill("2");
    await runAndWait();
    expect(await resultRows()).toEqual(expected);
  });

  it("cancels during the delay with no further request", async () => {
    await openRunnerOn("Stops");
    await runner().getByLabel("Delay between requests (ms)").fill("60000");
    const since = received.length;
    await page.locator("[data-settings-run]").click();
    await expect.poll(() => resultRows()).toEqual(["passed s1"]);
    await runner().getByRole("button", { name: "Stop" }).click();
    await expect.poll(phase).toBe("cancelled");
    expect(paths(since)).toEqual(["s1"]);
    expect(await resultRows()).toEqual(["passed s1"]);
  });
});

async function backToSetupIfShown() {
  if (await page.getByRole("button", { name: "Back to setup" }).count()) await backToSetup();
}

describe("reports of a run", () => {
  const reportFile = (name: string) => path.join(host.home, name);

  async function saveReport(label: "JSON" | "JUnit" | "HTML", name: string): Promise<string> {
    const file = reportFile(name);
    await host.queueDialogAnswers([file]);
    await runner().getByRole("button", { name: label, exact: true }).click();
    await expect.poll(() => existsSync(file), { timeout: 10_000 }).toBe(true);
    return file;
  }

  beforeAll(async () => {
    await openRunnerOn("Hostile <script>window.__pwned=3</script> & 'Co'");
    await runAndWait();
  });

  it("writes a JSON report that jq reads: summary, config and one entry per result", async () => {
    const file = await saveReport("JSON", "run.json");
    const jq = (filter: string) => execFileSync("jq", ["-c", filter, file]).toString().trim();
    expect(jq(".summary")).toBe('{"total":3,"passed":1,"failed":2,"skipped":0}');
    expect(jq("[.results[].method]")).toBe(JSON.stringify(["GET", HOSTILE_METHOD, "GET"]));
    expect(jq(".results[0].errorMessage")).toBe(JSON.stringify(HOSTILE_BODY));
    expect(jq(".environment")).toBe('"Loopback"');
    expect(jq(".config.dataFileName")).toBe("null");
    expect(jq("(.finishedAt | sub(\"\\\\.[0-9]+Z$\"; \"Z\") | fromdate) >= (.startedAt | sub(\"\\\\.[0-9]+Z$\"; \"Z\") | fromdate)")).toBe("true");
  });

  it("writes a JUnit report that xmllint and junitparser read, with its counts and times", async () => {
    const file = await saveReport("JUnit", "run.xml");
    execFileSync("xmllint", ["--noout", file]);
    const script = [
      "import json, sys",
      "from junitparser import JUnitXml, Failure, Skipped",
      "xml = JUnitXml.fromfile(sys.argv[1])",
      "suite = next(iter(xml))",
      "cases = [{'name': c.name, 'time': c.time, 'failed': any(isinstance(r, Failure) for r in c.result), 'message': next((r.message for r in c.result if isinstance(r, Failure)), None)} for c in suite]",
      "print(json.dumps({'name': suite.name, 'tests': suite.tests, 'failures': suite.failures, 'skipped': suite.skipped, 'time': suite.time, 'cases': cases}))",
    ].join("\n");
    const parsed = JSON.parse(execFileSync(PYTHON, ["-c", script, file]).toString());
    const report = JSON.parse(readFileSync(reportFile("run.json"), "utf8"));
    expect(parsed).toMatchObject({ name: report.collection, tests: 3, failures: 2, skipped: 0 });
    // The report writes seconds with three decimals; a half millisecond rounds either way.
    const inSeconds = (ms: number) => Math.round(ms) / 1000;
    expect(parsed.time).toBeCloseTo(inSeconds(report.durationMs), 6);
    expect(parsed.cases.map((entry: { name: string; failed: boolean }) => [entry.name, entry.failed])).toEqual([
      ["hostile", true],
      ["odd-method", true],
      ["fine", false],
    ]);
    // A failed test's message comes with the test's name.
    expect(parsed.cases[0].message).toBe(`echoes: ${HOSTILE_BODY}`);
    parsed.cases.forEach((entry: { time: number }, index: number) => expect(entry.time).toBeCloseTo(inSeconds(report.results[index].durationMs ?? 0), 6));
  });

  it("writes an HTML report that chromium shows with every hostile value as text, running no script", async () => {
    const file = await saveReport("HTML", "run.html");
    const reportPage = await browser.context.newPage();
    const dialogs: string[] = [];
    reportPage.on("dialog", (dialog) => {
      dialogs.push(dialog.message());
      void dialog.dismiss();
    });
    try {
      await reportPage.goto(pathToFileURL(file).href);
      await reportPage.locator("table").waitFor();
      expect(await reportPage.evaluate(() => (window as { __pwned?: unknown }).__pwned)).toBeUndefined();
      expect(await reportPage.locator("script, img").count()).toBe(0);
      const cells = await reportPage.locator("tbody tr").evaluateAll((rows) => rows.map((row) => [...row.children].map((cell) => cell.textContent)));
      expect(cells[0][5]).toBe(HOSTILE_BODY);
      expect(cells[1][0]).toBe(HOSTILE_METHOD);
      expect(await reportPage.locator("h1").innerText()).toBe("Hostile <script>window.__pwned=3</script> & 'Co' — Collection Run");
      expect(dialogs).toEqual([]);
    } finally {
      await reportPage.close();
    }
  });
});

describe("reports of a run whose result holds a lone surrogate, in two iterations", () => {
  const reportFile = (name: string) => path.join(host.home, name);
  const saveButton = (label: string) => runner().getByRole("button", { name: label, exact: true });
  /** The file's text, read as UTF-8 that must be well-formed. */
  const strictText = (file: string) => new TextDecoder("utf-8", { fatal: true }).decode(readFileSync(file));

  async function save(label: "JSON" | "JUnit" | "HTML", file: string) {
    await host.queueDialogAnswers([file]);
    await saveButton(label).click();
    await expect.poll(() => existsSync(file), { timeout: 10_000 }).toBe(true);
  }

  beforeAll(async () => {
    await openRunnerOn("Halves");
    await runner().getByLabel("Iterations").fill("2");
    await runAndWait();
  });

  it("shows and writes whole milliseconds", async () => {
    const times = await page.locator("[data-result-row] span.tabular-nums").allInnerTexts();
    expect(times).toHaveLength(2);
    for (const time of times) expect(time).toMatch(/^200 · \d+ms$/);
    await page.locator("[data-result-row]").first().click();
    expect(await page.locator("[data-detail-status]").innerText()).toMatch(/^failed · HTTP 200 · \d+ms · iteration 1$/);

    await save("JSON", reportFile("halves.json"));
    const report = JSON.parse(strictText(reportFile("halves.json")));
    for (const result of report.results) {
      expect(Number.isInteger(result.durationMs)).toBe(true);
      for (const test of result.tests) expect(Number.isInteger(test.durationMs)).toBe(true);
    }
    // The JSON report keeps the script's text as it was, the half escaped.
    expect(report.results[0].errorMessage).toBe("Expected abc but got a\uD800c");
  });

  it("writes the HTML report with U+FFFD for the lone half, and every duration whole", async () => {
    const file = reportFile("halves.html");
    await save("HTML", file);
    const reportPage = await browser.context.newPage();
    try {
      await reportPage.goto(pathToFileURL(file).href);
      const cells = await reportPage.locator("tbody tr").evaluateAll((rows) => rows.map((row) => [...row.children].map((cell) => cell.textContent)));
      expect(cells.map((row) => row[5])).toEqual(["Expected abc but got a\uFFFDc", "Expected abc but got a\uFFFDc"]);
      for (const row of cells) expect(row[4]).toMatch(/^\d+$/);
    } finally {
      await reportPage.close();
    }
    expect(strictText(file)).toContain("a\uFFFDc");
  });

  it("names each iteration's test case, and each failure after its test, in a JUnit report xmllint reads", async () => {
    const file = reportFile("halves.xml");
    await save("JUnit", file);
    execFileSync("xmllint", ["--noout", file]);
    const cases = execFileSync("xmllint", ["--xpath", "//testcase/@name | //failure/@message", file]).toString().trim().split("\n").map((line) => line.trim());
    expect(cases).toEqual([
      'name="surrogate (iteration 1)"',
      'message="v is abc: Expected abc but got a\uFFFDc"',
      'name="surrogate (iteration 2)"',
      'message="v is abc: Expected abc but got a\uFFFDc"',
    ]);
  });

  it("says why a report was not written, and clears that once one is", async () => {
    const missing = path.join(host.home, "no-such-folder", "halves.html");
    await host.queueDialogAnswers([missing]);
    await saveButton("HTML").click();
    const alert = page.locator("[data-report-error]");
    await alert.waitFor();
    expect(await alert.innerText()).toMatch(/^The report was not saved: .+/);
    expect(existsSync(missing)).toBe(false);
    await save("HTML", reportFile("halves-again.html"));
    await alert.waitFor({ state: "detached" });
  });

  it("reads a lone surrogate escaped in a call as U+FFFD rather than refusing the call", async () => {
    const file = reportFile("half.txt");
    const response = await fetch(new URL("/ipc/invoke", host.url), {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Korvane-Token": host.token },
      body: JSON.stringify({ cmd: "plugin:fs|write_text_file", args: { path: file, data: "a\uD800c\uDC00" }, window: "main" }),
    });
    expect(await response.json()).toEqual({ ok: true, value: null });
    expect(strictText(file)).toBe("a\uFFFDc\uFFFD");
  });
});
