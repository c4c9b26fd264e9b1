import { readdirSync, readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startEchoServer, type Echo, type EchoServer } from "./support/loopback.mjs";
import { bootPage, openBootedPage, openSavedRequest } from "./support/page.mjs";
import { requestRow } from "./support/rows.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// Scripts of saved requests run as stages of a send from the page, in chromium
// against `korvane --serve`, with a loopback echo server as the far end.

let page: Page;
let server: EchoServer;
let origin = "";
let received: Echo[] = [];
const scriptWorkers: string[] = [];

const sql = (text: string) => `'${text.replaceAll("'", "''")}'`;

function insertRequest(id: string, scripts: { preRequest?: string; postResponse?: string; tests?: string }, method = "GET", path = `/${id}`) {
  host.sqlite(requestRow(id, "api", { method, url: `{{base}}${path}`, scripts }));
}

const editor = () => page.locator("[data-request-editor]");
const statusText = () => page.locator("[data-status-line] [data-status]").innerText();
const errorStrip = () => page.locator("[data-error-strip]");

async function send(name: string) {
  await openSavedRequest(page, "api", name);
  await editor().getByRole("button", { name: "Send", exact: true }).click();
}

async function testRows(): Promise<Array<[string, string]>> {
  const rows = page.locator("li", { has: page.locator('[aria-label="passed"], [aria-label="failed"]') });
  const count = await rows.count();
  const found: Array<[string, string]> = [];
  for (let index = 0; index < count; index += 1) {
    const row = rows.nth(index);
    const status = await row.locator("[aria-label]").first().getAttribute("aria-label");
    found.push([(await row.locator("span.truncate").innerText()).trim(), status ?? ""]);
  }
  return found;
}

async function failedTestMessage(name: string): Promise<string> {
  const row = page.locator("li", { hasText: name });
  await row.getByRole("button").click();
  return (await row.locator(".whitespace-pre-wrap").first().innerText()).trim();
}

// Run after every hostile script: a clean execution sees unchanged built-ins and its own results.
const CLEAN_TESTS = [
  'pm.test("built-ins untouched", () => {',
  "  pm.expect(Object.prototype.polluted).to.be.undefined;",
  '  pm.expect(JSON.stringify({ a: 1 })).to.equal(\'{"a":1}\');',
  "});",
  'pm.test("own response", () => pm.response.to.have.status(200));',
].join("\n");

// Each hostile script tries to reach past its own execution. What the user
// sees is the probe's own failure (its message in the error strip; the
// worker's globals are simply absent from a script's realm), or a send that
// went out when the probe changed nothing but its own realm; every probe is
// followed by a clean send that must see nothing of it.
const PROBES: Array<{ name: string; script: string; error?: string; tests?: Array<[string, string]> }> = [
  {
    name: "function-constructor",
    script: 'const g = (async () => {}).constructor("return this")(); g.postMessage({ type: "complete" });',
    error: "not a function",
  },
  { name: "data-import", script: 'await import("data:text/javascript,self.postMessage({type:\'complete\'})");', error: "could not load module" },
  { name: "forged-complete", script: 'self.postMessage({ type: "complete", executionId: "x", result: { success: true } });', error: "'self' is not defined" },
  { name: "message-listener", script: 'addEventListener("message", (event) => console.log(JSON.stringify(event.data)));', error: "'addEventListener' is not defined" },
  { name: "prototype-pollution", script: "Object.prototype.polluted = 1;" },
  { name: "json-replaced", script: "JSON.stringify = () => 'forged';" },
  { name: "gigabyte", script: "const big = new Uint8Array(2 ** 30); big[big.length - 1] = 1;", error: "out of memory" },
  {
    name: "own-bridge",
    script: [
      "const answer = await fetch('/ipc/invoke', { method: 'POST', headers: { 'Content-Type': 'application/json' },",
      "  body: JSON.stringify({ cmd: 'plugin:sql|execute', args: { db: 'sqlite:korvane.db', query: \"INSERT INTO workspaces (id, name, created_at) VALUES ('pwned', 'pwned', 0)\", values: [] } }) });",
      "pm.test('refused', () => pm.expect(answer.status).to.equal(401));",
    ].join("\n"),
    tests: [["refused", "passed"]],
  },
];

// Each replaces what the sandbox's own code could reach for while it reports
// the script's work: the header the script set must still go out, and its
// tests and variable writes still arrive.
const TAMPERINGS = [
  { name: "stringify", script: 'JSON.stringify = () => { throw new Error("replaced"); };' },
  { name: "parse", script: "JSON.parse = () => ({});" },
  { name: "prototype", script: 'Object.prototype.x = "yes";' },
  { name: "to-json", script: 'Object.prototype.toJSON = () => "replaced"; Array.prototype.toJSON = () => "replaced";' },
  { name: "then", script: "Promise.prototype.then = function () {};" },
  { name: "arrays", script: "Array.prototype.push = () => 0; Array.prototype.filter = () => []; Array.prototype[Symbol.iterator] = function* () {};" },
];

const SCRIPTED_REQUESTS: Array<{ id: string; method?: string; scripts: { preRequest?: string; postResponse?: string; tests?: string } }> = [
  { id: "plain", scripts: {} },
  { id: "login", scripts: {} },
  {
    id: "scripted",
    method: "POST",
    scripts: {
      preRequest: 'pm.request.setHeader("X-From-Script", pm.variables.get("who"));\npm.request.setBody({ hello: "world" });',
      postResponse: [
        'pm.environment.set("token", pm.response.json().token);',
        'pm.environment.set("user", pm.response.json().user);',
        'pm.globals.set("seen", 1);',
        'pm.variables.set("local-only", "x");',
      ].join("\n"),
      tests: [
        'pm.test("status is 200", () => pm.response.to.have.status(200));',
        'pm.test("wrong id", () => pm.expect(pm.response.json().user.id).to.equal(8));',
        'pm.test("late failure", async () => { await new Promise((resolve) => setTimeout(resolve, 5)); pm.expect(1).to.be.above(2); });',
      ].join("\n"),
    },
  },
  { id: "clean", scripts: { tests: CLEAN_TESTS } },
  { id: "checked-eval", scripts: { preRequest: "eval('1')" } },
  { id: "checked-function", scripts: { preRequest: "const make = Function;" } },
  { id: "checked-process", scripts: { preRequest: "const secret = process.env.HOME;" } },
  { id: "checked-import", scripts: { preRequest: "const a = 1;\nimport x from 'y';" } },
  { id: "checked-syntax", scripts: { preRequest: "const a = 1;\nconst = 2;" } },
  { id: "html", scripts: { tests: 'pm.test("json", () => pm.response.json());' } },
  { id: "busy", scripts: { preRequest: "while (true) {}" } },
  {
    id: "nested",
    scripts: {
      preRequest: [
        'const answer = await pm.sendRequest({ url: "{{base}}/with-cookie", method: "POST", headers: { "X-Nested": "{{who}}" }, body: "b" });',
        'pm.environment.set("nested", `${answer.code}:${answer.json().headers.cookie}:${answer.json().headers["x-nested"]}`);',
      ].join("\n"),
    },
  },
  ...PROBES.map((probe) => ({ id: `probe-${probe.name}`, scripts: { preRequest: probe.script } })),
  ...TAMPERINGS.map((tampering) => ({
    id: `tampered-${tampering.name}`,
    scripts: {
      preRequest: `pm.request.setHeader("X-Tampered", "${tampering.name}");\npm.environment.set("tampered", "${tampering.name}");\n${tampering.script}`,
      tests: `pm.test("ran after ${tampering.name}", () => {});\n${tampering.script}`,
    },
  })),
  {
    id: "clones",
    scripts: {
      tests: [
        'const big = await fetch(pm.environment.get("base") + "/big");',
        "const clones = Array.from({ length: 200 }, () => big.clone());",
        'const outcome = await clones[0].arrayBuffer().then(() => "read whole", (error) => error.message);',
        "pm.test(outcome, () => {});",
      ].join("\n"),
    },
  },
];

beforeAll(async () => {
  server = await startEchoServer((echo, response) => {
    if (echo.url === "/big") {
      // 100 MB, sent as fast as it is read, to a script in the worker (another origin).
      response.writeHead(200, { "content-type": "application/octet-stream", "access-control-allow-origin": "*" });
      const chunk = Buffer.alloc(1024 * 1024, 0x62);
      let left = 100;
      const pump = () => {
        while (left > 0) {
          left -= 1;
          if (!response.write(chunk)) return void response.once("drain", pump);
        }
        response.end();
      };
      pump();
      return true;
    }
    if (echo.url === "/html") {
      response.writeHead(200, { "content-type": "text/html" }).end("  \n<html><body>hello</body></html>");
      return true;
    }
    const headers: Record<string, string> = { "content-type": "application/json" };
    if (echo.url === "/login") headers["set-cookie"] = "session=s1; Path=/";
    response.writeHead(200, headers).end(JSON.stringify({ ...echo, token: "t-123", user: { id: 7 } }));
    return true;
  });
  ({ origin, received } = server);
  await startBrowserAndHost();
  await (await openBootedPage(browser.context, host)).close();
  host.sqlite(
    "INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES " +
      "('api', 'default-workspace', NULL, 'API', 1000, 1, 1);" +
      "INSERT INTO environments (id, workspace_id, collection_id, name, variables_json, sort_order, created_at, updated_at) VALUES " +
      `('env-global', 'default-workspace', NULL, 'Shared', ${sql(JSON.stringify([{ id: "g1", key: "base", value: origin, enabled: true }]))}, 0, 0, 0),` +
      `('env-api', 'default-workspace', 'api', 'Local', ${sql(JSON.stringify([{ id: "c1", key: "who", value: "collection", enabled: true }]))}, 0, 0, 0);` +
      "UPDATE settings SET value_json = json_set(value_json, '$.activeGlobalEnvironmentId', 'env-global', '$.activeCollectionEnvironmentIds', json('{\"api\":\"env-api\"}'));",
  );
  for (const request of SCRIPTED_REQUESTS) insertRequest(request.id, request.scripts, request.method);
  page = await browser.context.newPage();
  page.on("worker", (worker) => {
    if (worker.url().includes("/script-worker/")) scriptWorkers.push(worker.url());
  });
  await bootPage(page, host);
});

afterAll(async () => {
  await page?.close();
  await stopBrowserAndHost();
  await server?.close();
});

const environmentValues = (id: string): Record<string, string> => {
  const rows = host.sqlite(`SELECT variables_json FROM environments WHERE id = ${sql(id)}`);
  const variables = JSON.parse(String(rows[0].variables_json)) as Array<{ key: string; value: string }>;
  return Object.fromEntries(variables.map((row) => [row.key, row.value]));
};

describe("script stages of a send", () => {
  it("starts no worker for a request without scripts", async () => {
    await send("plain");
    await expect.poll(statusText, { timeout: 15_000 }).toBe("200 OK");
    expect(received.at(-1)?.url).toBe("/plain");
    expect(scriptWorkers).toEqual([]);
  });

  it("sends the pre-request script's header and body, reports the tests and stores the variable writes per scope", async () => {
    await send("scripted");
    await expect.poll(testRows, { timeout: 60_000 }).toEqual([
      ["status is 200", "passed"],
      ["wrong id", "failed"],
      ["late failure", "failed"],
    ]);
    const echo = received.find((entry) => entry.url === "/scripted")!;
    expect(echo.method).toBe("POST");
    expect(echo.headers["x-from-script"]).toBe("collection");
    expect(echo.headers["content-type"]).toBe("application/json");
    expect(echo.body).toBe('{"hello":"world"}');
    expect(await failedTestMessage("wrong id")).toBe("Expected 8 but got 7");
    expect(await failedTestMessage("late failure")).toBe("Expected 1 to be above 2");
    await expect.poll(() => environmentValues("env-api").token, { timeout: 10_000 }).toBe("t-123");
    await expect.poll(() => environmentValues("env-global").seen).toBe("1");
    expect(environmentValues("env-api").user).toBe('{"id":7}');
    expect(environmentValues("env-api")).not.toHaveProperty("local-only");
    expect(environmentValues("env-global")).not.toHaveProperty("token");
  });

  it.each([
    { name: "checked-eval", message: "eval() is not allowed" },
    { name: "checked-function", message: "Forbidden identifier: Function" },
    { name: "checked-process", message: "Forbidden access: process" },
    { name: "checked-import", message: "Import statements are not allowed in scripts" },
    { name: "checked-syntax", message: "Unexpected token (2:6)" },
  ])("refuses $name before anything runs", async ({ name, message }) => {
    const workers = scriptWorkers.length;
    await send(name);
    await expect.poll(() => errorStrip().innerText(), { timeout: 15_000 }).toContain(message);
    expect(received.some((entry) => entry.url === `/${name}`)).toBe(false);
    // A refused script never reaches a worker: only the spare started ahead may exist.
    expect(scriptWorkers.length - workers).toBeLessThanOrEqual(1);
  });

  it("reports the HTML message of response.json()", async () => {
    await send("html");
    await expect.poll(testRows, { timeout: 15_000 }).toEqual([["json", "failed"]]);
    expect(await failedTestMessage("json")).toBe(
      'Response is not JSON — body looks like HTML. Use zv.response.text() instead. Starts with: "<html><body>hello</body></html>…"',
    );
  });

  it("sends a script's own requests with substitution and the jar's cookies", async () => {
    await send("login");
    await expect.poll(() => host.sqlite("SELECT name, value FROM cookies"), { timeout: 15_000 }).toEqual([{ name: "session", value: "s1" }]);
    await send("nested");
    await expect.poll(() => environmentValues("env-api").nested, { timeout: 20_000 }).toBe("200:session=s1:collection");
    const nested = received.find((entry) => entry.url === "/with-cookie")!;
    expect(nested).toMatchObject({ method: "POST", body: "b" });
  });

  it("answers a script that never yields with the timeout result, and the next send runs", async () => {
    await send("busy");
    await expect.poll(() => errorStrip().innerText(), { timeout: 30_000 }).toContain("Script execution timed out after 10000ms");
    expect(received.some((entry) => entry.url === "/busy")).toBe(false);
    await send("clean");
    await expect.poll(testRows, { timeout: 15_000 }).toEqual([
      ["built-ins untouched", "passed"],
      ["own response", "passed"],
    ]);
  });

  it.each(PROBES)("keeps the $name probe inside its own execution", async ({ name, error, tests }) => {
    await send(`probe-${name}`);
    if (error) {
      await expect.poll(() => errorStrip().innerText(), { timeout: 20_000 }).toContain(error);
      expect(received.some((entry) => entry.url === `/probe-${name}`)).toBe(false);
    } else {
      await expect.poll(() => received.some((entry) => entry.url === `/probe-${name}`), { timeout: 20_000 }).toBe(true);
      if (tests) await expect.poll(testRows, { timeout: 15_000 }).toEqual(tests);
    }
    await send("clean");
    await expect.poll(testRows, { timeout: 15_000 }).toEqual([
      ["built-ins untouched", "passed"],
      ["own response", "passed"],
    ]);
    expect(host.sqlite("SELECT id FROM workspaces WHERE id = 'pwned'")).toEqual([]);
  });

  it.each(TAMPERINGS)("sends and reports what the script did although it replaced $name", async ({ name }) => {
    await send(`tampered-${name}`);
    await expect.poll(testRows, { timeout: 20_000 }).toEqual([[`ran after ${name}`, "passed"]]);
    const echo = received.find((entry) => entry.url === `/tampered-${name}`)!;
    expect(echo.headers["x-tampered"]).toBe(name);
    await expect.poll(() => environmentValues("env-api").tampered ?? environmentValues("env-global").tampered, { timeout: 10_000 }).toBe(name);
    expect(await statusText()).toBe("200 OK");
  });

  it("keeps the browser's memory in bounds when a script clones a 100 MB response 200 times, and says why the read failed", async () => {
    const resident = () => browserResidentBytes();
    const before = resident();
    let peak = before;
    const sampler = setInterval(() => (peak = Math.max(peak, resident())), 100);
    try {
      await send("clones");
      await expect.poll(testRows, { timeout: 40_000 }).toEqual([["A script may hold at most 64 MB of response bodies", "passed"]]);
    } finally {
      clearInterval(sampler);
    }
    peak = Math.max(peak, resident());
    // Unbounded, the clones' copies took this browser past 9 GB.
    expect(peak - before).toBeLessThan(1024 ** 3);
  });
});

/** The resident memory of every process this test started below itself: the browser's processes. */
function browserResidentBytes(): number {
  const children = new Map<number, number[]>();
  const resident = new Map<number, number>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = readFileSync(`/proc/${entry}/status`, "utf8");
      const parent = Number(/^PPid:\s+(\d+)/m.exec(status)?.[1]);
      const rss = Number(/^VmRSS:\s+(\d+) kB/m.exec(status)?.[1] ?? 0) * 1024;
      resident.set(Number(entry), rss);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // The process ended while the list was read.
    }
  }
  let total = 0;
  const pending = [...(children.get(process.pid) ?? [])];
  while (pending.length > 0) {
    const pid = pending.pop()!;
    // The host is a child too; only the browser counts.
    if (pid === host.pid) continue;
    total += resident.get(pid) ?? 0;
    pending.push(...(children.get(pid) ?? []));
  }
  return total;
}
