import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startEchoServer, type Echo, type EchoServer } from "./support/loopback.mjs";
import { openBootedPage, openSavedRequest } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// What a pre-request script leaves of a request is what reaches the server:
// removed headers and query parameters stay away, and the variables that go
// on are those the script left, numbers included. Sent from the page in
// chromium against `korvane --serve`, single sends and a collection run.

let page: Page;
let server: EchoServer;
let received: Echo[] = [];

const sql = (text: string) => `'${text.replaceAll("'", "''")}'`;
const row = (key: string, value: string, enabled = true) => ({ id: `${key}-${value}`, key, value, enabled });
let order = 0;

function insertRequest(id: string, fields: { url: string; headers?: object[]; params?: object[]; preRequest?: string; tests?: string }) {
  order += 1;
  const scripts = JSON.stringify({ preRequest: fields.preRequest ?? "", postResponse: "", tests: fields.tests ?? "" });
  host.sqlite(
    "INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, scripts_json, tags_json, is_favorite, sort_order, created_at, updated_at) VALUES " +
      `(${sql(id)}, 'api', ${sql(id)}, 'GET', ${sql(fields.url)}, ${sql(JSON.stringify(fields.headers ?? []))}, ${sql(JSON.stringify(fields.params ?? []))}, 'none', '', 'none', '{"type":"none"}', ${sql(scripts)}, '[]', 0, ${order}, 1, 1);`,
  );
}

const environmentRows = () => JSON.parse(String(host.sqlite("SELECT variables_json FROM environments WHERE id = 'env-api'")[0].variables_json)) as Array<{ key: string; value: string }>;
const pathOf = (echo: Echo) => new URL(echo.url, "http://x").pathname;

async function send(name: string): Promise<Echo> {
  const before = received.length;
  await openSavedRequest(page, "api", name);
  await page.locator("[data-request-editor]").getByRole("button", { name: "Send", exact: true }).click();
  // The status line says why when nothing went out.
  await expect.poll(async () => (received.length > before ? "sent" : await page.locator("[data-status-line]").innerText().catch(() => "")), { timeout: 20_000 }).toBe("sent");
  await page.locator("[data-status-line] [data-status]").filter({ hasText: "200" }).waitFor();
  return received[received.length - 1];
}

beforeAll(async () => {
  server = await startEchoServer();
  received = server.received;
  await startBrowserAndHost();
  await (await openBootedPage(browser.context, host)).close();
  host.sqlite(
    "INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES ('api', 'default-workspace', NULL, 'api', 1, 1, 1);" +
      "INSERT INTO environments (id, workspace_id, collection_id, name, variables_json, sort_order, created_at, updated_at) VALUES " +
      `('env-api', 'default-workspace', 'api', 'Local', ${sql(JSON.stringify([row("base", server.origin), row("kept", "stored")]))}, 0, 0, 0);` +
      "UPDATE settings SET value_json = json_set(value_json, '$.activeCollectionEnvironmentIds', json('{\"api\":\"env-api\"}'));",
  );
  insertRequest("removes", {
    url: "{{base}}/removes?keep=1&gone=2",
    headers: [row("X-Gone", "g"), row("X-Kept", "k")],
    params: [row("keep", "1"), row("gone", "2")],
    preRequest: [
      'zv.request.removeHeader("X-Gone");',
      'zv.request.removeQuery("gone");',
      'pm.environment.set("kept", "set by the script");',
      'pm.environment.unset("kept");',
      'pm.environment.set("count", 8);',
    ].join("\n"),
  });
  insertRequest("rewrites", {
    url: `${server.origin}/rewrites?a=1&b=2`,
    params: [row("a", "1"), row("b", "2")],
    preRequest: 'pm.request.removeQuery("b"); pm.request.addQuery("c", "3");',
  });
  insertRequest("counts", { url: "{{base}}/counts/{{count}}" });
  insertRequest("sets", { url: "{{base}}/sets", tests: 'pm.collectionVariables.set("userId", 8); pm.variables.set("gone", "x"); pm.variables.unset("gone");' });
  insertRequest("reads", { url: "{{base}}/users/{{userId}}", headers: [row("X-Gone", "{{gone}}")] });
  page = await openBootedPage(browser.context, host);
});

afterAll(async () => {
  // Closing the browser closes its page.
  await Promise.all([stopBrowserAndHost(), server?.close()]);
});

describe("a request a pre-request script changed", () => {
  it("reaches the server without the header and query parameter the script removed", async () => {
    const echo = await send("removes");
    expect(echo.headers["x-gone"]).toBeUndefined();
    expect(echo.headers["x-kept"]).toBe("k");
    expect(echo.url).toBe("/removes?keep=1");
  });

  it("stores neither a value the script set and then unset, nor loses a number it set", async () => {
    await expect.poll(() => environmentRows().find((variable) => variable.key === "count")?.value, { timeout: 20_000 }).toBe("8");
    expect(environmentRows().find((variable) => variable.key === "kept")?.value).toBe("stored");
    expect(pathOf(await send("counts"))).toBe("/counts/8");
  });

  it("sends the query of an absolute URL the script rewrote", async () => {
    expect((await send("rewrites")).url).toBe("/rewrites?a=1&c=3");
  });

  it("carries a number a script set, and not a variable it unset, to the next request of a run", async () => {
    await page.locator("[data-folder-name]", { hasText: /^api$/ }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Run", exact: true }).click();
    await page.locator("[data-runner-title]", { hasText: /^api$/ }).waitFor();
    const before = received.length;
    await page.locator("[data-settings-run]").click();
    await page.locator('[data-runner-view][data-runner-phase="completed"]').waitFor({ timeout: 30_000 });
    const reads = received.slice(before).find((echo) => echo.headers["x-gone"] !== undefined);
    expect([reads?.url, reads?.headers["x-gone"]]).toEqual(["/users/8", "{{gone}}"]);
  });
});
