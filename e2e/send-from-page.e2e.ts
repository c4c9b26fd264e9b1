import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { closedPort, startEchoServer, type Echo, type EchoServer } from "./support/loopback.mjs";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// Sending from the page in chromium against `korvane --serve`: a saved request
// in a folder with its own header, edited and sent through the editor's
// controls, checked at a loopback echo server, in the response view and in
// the history table.

let page: Page;
let server: EchoServer;
let origin = "";
let received: Echo[] = [];

const openPage = () => openBootedPage(browser.context, host);

beforeAll(async () => {
  server = await startEchoServer();
  ({ origin, received } = server);

  await startBrowserAndHost();
  // A first visit creates the database; the folder and its request go in before the real visit.
  await (await openPage()).close();
  host.sqlite(
    "INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at, headers_json) VALUES " +
      `('api', 'default-workspace', NULL, 'API', 1000, 1, 1, '[{"id":"h1","key":"X-Team","value":"platform","enabled":true}]');` +
      "INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, scripts_json, tags_json, is_favorite, sort_order, created_at, updated_at) VALUES " +
      `('echo-request', 'api', 'echo request', 'GET', 'http://127.0.0.1:9/', '[]', '[]', 'none', '', 'none', '{"type":"none"}', '{}', '[]', 0, 1000, 1, 1);`,
  );
  page = await openPage();
});

afterAll(async () => {
  await page?.close();
  await stopBrowserAndHost();
  await server?.close();
});

const editor = () => page.locator("[data-request-editor]");
const statusText = () => page.locator("[data-status-line] [data-status]").innerText();

async function openSavedRequest() {
  const folder = page.locator('[data-tree-row="folder:api"]');
  await folder.waitFor();
  const chevron = folder.getByRole("button", { name: "Expand folder" });
  if (await chevron.count()) await chevron.click();
  await page.locator("[data-request-row]", { hasText: "echo request" }).click();
  await editor().waitFor();
}

describe("sending from the page", () => {
  it("sends the folder's header, the bearer token and encoded parameters, shows 200 and records history", async () => {
    await openSavedRequest();
    await editor().getByLabel("URL", { exact: true }).fill(`${origin}/echo?q=a b&x={y}`);
    await editor().getByRole("tab", { name: "Authorization", exact: true }).click();
    await editor().getByLabel("Type", { exact: true }).selectOption("bearer");
    await editor().getByLabel("Token", { exact: true }).fill("page-t0ken");
    await editor().getByRole("button", { name: "Send", exact: true }).click();

    await expect.poll(statusText, { timeout: 15_000 }).toBe("200 OK");
    expect(received).toHaveLength(1);
    const echo = received[0];
    expect(echo.method).toBe("GET");
    expect(echo.url).toBe("/echo?q=a%20b&x=%7By%7D");
    expect(echo.headers).toMatchObject({ "x-team": "platform", authorization: "Bearer page-t0ken" });

    const historyRows = () => host.sqlite("SELECT * FROM history WHERE url LIKE '%/echo?%'");
    await expect.poll(historyRows, { timeout: 10_000 }).toHaveLength(1);
    const stored = historyRows()[0];
    expect(stored).toMatchObject({ method: "GET", status_code: 200, request_id: "echo-request" });
    expect(Number(stored.duration_ms)).toBeGreaterThanOrEqual(0);
    expect(Number(stored.response_size)).toBe(Buffer.byteLength(JSON.stringify(echo)));
    const requestSnapshot = JSON.parse(String(stored.request_snapshot_json));
    expect(requestSnapshot).toMatchObject({ name: "echo request", auth: { type: "bearer" } });
    expect(requestSnapshot.url).toContain("/echo?q=");
    const responseSnapshot = JSON.parse(String(stored.response_snapshot_json));
    expect(responseSnapshot).toMatchObject({ status: 200 });
    expect(JSON.parse(responseSnapshot.body)).toMatchObject({ url: "/echo?q=a%20b&x=%7By%7D" });
  });

  it("shows the host's failure, with no status number, for a port nobody listens on", async () => {
    const port = await closedPort();
    await editor().getByLabel("URL", { exact: true }).fill(`http://127.0.0.1:${port}/gone`);
    await editor().getByRole("button", { name: "Send", exact: true }).click();
    await expect.poll(statusText, { timeout: 15_000 }).toBe("Request Failed");
    expect(await page.locator("[data-error-strip]").innerText()).toContain(`127.0.0.1:${port}`);
    await expect.poll(() => host.sqlite(`SELECT status_code FROM history WHERE url LIKE '%:${port}/gone'`)).toEqual([{ status_code: 0 }]);
  });
});
