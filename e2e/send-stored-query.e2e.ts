import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { listenOnLoopback } from "./support/loopback.mjs";
import { openBootedPage } from "./support/page.mjs";
import { folderRow, requestRow } from "./support/rows.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// A request row written straight into korvane.db, as imports and older
// versions leave them: its query is in the URL and its parameter list is empty.

let page: Page;
let server: Server;
const received: string[] = [];

beforeAll(async () => {
  server = createServer((request, response) => {
    received.push(request.url ?? "");
    response.writeHead(200, { "content-type": "text/plain" }).end("ok");
  });
  const origin = await listenOnLoopback(server);
  await startBrowserAndHost();
  // A first visit creates the database.
  await (await openBootedPage(browser.context, host)).close();
  host.sqlite([folderRow("Stock", null, 1000), requestRow("items", "Stock", { url: `${origin}/items?a=1` })].join("\n"));
  page = await openBootedPage(browser.context, host);
});

afterAll(async () => {
  await page?.close();
  await stopBrowserAndHost();
  await new Promise((resolve) => server?.close(resolve));
});

describe("a stored request without parameter rows", () => {
  it("reaches the server with the query its URL holds", async () => {
    expect(host.sqlite("SELECT params_json FROM requests WHERE id = 'items'")).toEqual([{ params_json: "[]" }]);
    await page.locator("[data-folder-name]", { hasText: /^Stock$/ }).click();
    await page.locator("[data-request-row]", { hasText: /items$/ }).click();
    const editor = page.locator("[data-request-editor]");
    await editor.getByRole("button", { name: "Send", exact: true }).click();
    await expect.poll(() => page.locator("[data-status-line] [data-status]").innerText(), { timeout: 15_000 }).toBe("200 OK");
    expect(received).toEqual(["/items?a=1"]);
  });
});
