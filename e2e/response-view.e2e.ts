import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { listenOnLoopback } from "./support/loopback.mjs";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// The response view in chromium against `korvane --serve`. Responses reach a
// tab the way a user reopens them: a history row whose snapshot holds the
// response, clicked in the history panel.

let beaconServer: Server;
let beaconOrigin = "";
const beaconHits: string[] = [];

beforeAll(async () => {
  await startBrowserAndHost();
  await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(host.url).origin });
  // Stands for a tracker the previewed page would call home to.
  beaconServer = createServer((request, response) => {
    beaconHits.push(request.url ?? "");
    response.writeHead(200, { "content-type": "image/gif" }).end();
  });
  beaconOrigin = await listenOnLoopback(beaconServer);
  // A first visit creates and seeds the database the rows go into.
  const first = await openPage();
  await first.close();
});

afterAll(async () => {
  await stopBrowserAndHost();
  await new Promise((resolve) => beaconServer?.close(resolve));
});

/** A text as an SQL literal: quotes doubled, so a body with quotes stays one value. */
const literal = (value: string) => `'${value.replace(/'/g, "''")}'`;

let rowNumber = 0;

/** Adds a history row holding this response; gives the URL its row shows. */
function addHistoryRow(response: Record<string, unknown>): string {
  rowNumber++;
  const url = `http://127.0.0.1:9/response-${rowNumber}`;
  const full = {
    status: 200,
    status_text: "OK",
    headers: {},
    set_cookies: [],
    final_url: null,
    body: "",
    size_bytes: 0,
    duration_ms: 5,
    timing: { total_ms: 5, dns_ms: null, connect_ms: null, ttfb_ms: null },
    error: null,
    request_method: "GET",
    ...response,
  };
  const values = [literal(`row-${rowNumber}`), "NULL", "'GET'", literal(url), String(full.status), "5", "0", "'{}'", literal(JSON.stringify(full)), String(Date.now() + rowNumber), "'default-workspace'"];
  host.sqlite(
    "INSERT INTO history (id, request_id, method, url, status_code, duration_ms, response_size, request_snapshot_json, response_snapshot_json, created_at, workspace_id) " +
      `VALUES (${values.join(", ")});`,
  );
  return url;
}

const openPage = () => openBootedPage(browser.context, host);

/** Opens the page and reopens the history row of that URL in a tab. */
async function openResponse(url: string): Promise<Page> {
  const page = await openPage();
  await page.getByRole("button", { name: "History", exact: true }).first().click();
  await page.locator("[data-history-group] button", { hasText: url }).click();
  await page.locator("[data-status-line]").waitFor();
  return page;
}

const viewTab = (page: Page, name: string) => page.getByRole("tablist", { name: "Response views" }).getByRole("tab", { name, exact: true });
const shownView = (page: Page) => page.locator("[data-response-view]");

describe("the response view", () => {
  it("shows a failure's status line and error strip, the tabs, and the empty-body texts", async () => {
    const url = addHistoryRow({ status: 0, status_text: "Connection", error: "Connection refused", duration_ms: 3, timing: { total_ms: 3, dns_ms: 1.4, connect_ms: null, ttfb_ms: null } });
    const page = await openResponse(url);
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    try {
      const statusLine = page.locator("[data-status-line]");
      expect(await statusLine.locator("[data-status]").innerText()).toBe("Connection");
      expect(await statusLine.innerText()).toContain("0 B");
      expect(await page.locator("[data-error-strip]").innerText()).toBe("Connection refused");
      expect(await page.getByRole("tablist", { name: "Response views" }).getByRole("tab").allInnerTexts()).toEqual(["Pretty", "Raw", "Headers", "Timing", "Tests"]);
      expect(await shownView(page).innerText()).toBe("(empty body)");

      await viewTab(page, "Raw").click();
      await expect.poll(() => shownView(page).innerText()).toBe("(empty body)");
      await viewTab(page, "Headers").click();
      await expect.poll(() => shownView(page).innerText()).toBe("No headers");
      await viewTab(page, "Timing").click();
      await expect.poll(() => shownView(page).innerText()).toBe("Total\n3 ms\nTTFB\n—\nConnect\n—\nDNS\n1 ms");
      await viewTab(page, "Tests").click();
      await expect.poll(() => shownView(page).innerText()).toBe("No test results yet");
      expect(errors).toEqual([]);
    } finally {
      await page.close();
    }
  });

  it("never runs a previewed page's script and lets it load nothing from a network", async () => {
    const body =
      `<!DOCTYPE html><html><head><link rel="stylesheet" href="${beaconOrigin}/style.css"></head>` +
      `<body><p id="said">untouched</p><img src="${beaconOrigin}/pixel.gif">` +
      `<script>document.getElementById("said").textContent = "script ran"; parent.scriptRan = true;</script></body></html>`;
    const url = addHistoryRow({ headers: { "content-type": "text/html; charset=utf-8" }, body, size_bytes: body.length });
    const page = await openResponse(url);
    try {
      const frame = page.frameLocator('iframe[title="HTML response preview"]');
      await frame.locator("#said").waitFor();
      // A load that was going to happen has had time to: the frame's own document is done.
      await frame.locator("body").evaluate((element) =>
        element.ownerDocument.readyState === "complete" ? null : new Promise((resolve) => element.ownerDocument.defaultView!.addEventListener("load", resolve)),
      );
      await page.waitForTimeout(300);
      expect(await frame.locator("#said").innerText()).toBe("untouched");
      expect(await page.evaluate(() => (window as unknown as { scriptRan?: boolean }).scriptRan)).toBeUndefined();
      expect(beaconHits).toEqual([]);
      expect(await page.locator('iframe[title="HTML response preview"]').getAttribute("sandbox")).toBe("allow-same-origin allow-popups-to-escape-sandbox");

      // Switching the preview off lists the page's source instead.
      await page.locator("#html-preview-toggle").click();
      await expect.poll(() => page.locator('iframe[title="HTML response preview"]').count()).toBe(0);
      await expect.poll(() => page.locator("[data-body-content]").innerText()).toContain("untouched");
    } finally {
      await page.close();
    }
  });

  it("pretty-prints a JSON body in the code editor and copies a key's access path from the tree", async () => {
    const body = JSON.stringify({ items: [{ id: 7, "display name": "Ada" }] });
    const url = addHistoryRow({ headers: { "content-type": "application/json" }, body, size_bytes: body.length });
    const page = await openResponse(url);
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    try {
      // The editor loads on first use and shows the body indented by two spaces.
      await page.locator("[data-body-content] .monaco-editor").waitFor({ timeout: 15_000 });
      // The editor draws spaces as no-break spaces.
      const editorText = async () => (await page.locator("[data-body-content] .view-lines").innerText()).replace(/\u00a0/g, " ");
      await expect.poll(editorText).toBe('{\n  "items": [\n    {\n      "id": 7,\n      "display name": "Ada"\n    }\n  ]\n}');

      await page.getByRole("button", { name: "Tree", exact: true }).click();
      for (const path of ["data.items[0].id", 'data.items[0]["display name"]']) {
        await page.locator(`[data-json-path='${path}']`).click();
        await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe(path);
        expect(await page.locator("[data-copied-path]").innerText()).toBe(path);
      }
      // Clicking a key copies without folding its node.
      await page.locator("[data-json-path='data.items']").click();
      await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe("data.items");
      expect(await page.locator("[data-json-path='data.items[0].id']").count()).toBe(1);

      // Download hands the shown text to the browser's own download, no dialog in between.
      const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Download", exact: true }).click()]);
      expect(download.suggestedFilename()).toBe("response.json");
      expect(readFileSync(await download.path(), "utf8")).toBe(JSON.stringify(JSON.parse(body), null, 2));
      expect(errors).toEqual([]);
    } finally {
      await page.close();
    }
  });
});
