import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { listenOnLoopback } from "./support/loopback.mjs";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// Large bodies sent from the page in chromium against `korvane --serve`: the
// page lays them out in its JSON worker, and the text it shows (read back
// through Download) and the history row it writes must be what they are for
// a small body.

/** About 300 KB of filler, so the body takes the worker's path. */
const filler = Array.from({ length: 12_000 }, (_, index) => `filler ${index} "quoted"`);
const padded = (head: string) => `${head.slice(0, -1)},"pad":${JSON.stringify(filler)}}`;

interface BodyCase {
  name: string;
  body: string;
  /** The text the Pretty view shows; the oracle is Node's own JSON.parse and JSON.stringify. */
  shown: (body: string) => string;
}

const pretty = (body: string) => JSON.stringify(JSON.parse(body), null, 2);
const bodies: BodyCase[] = [
  { name: "nested objects and lists", body: padded('{"a":{"b":[1,{"c":[[],{}]}],"d":{"e":{"f":null}}},"g":true}'), shown: pretty },
  // Not JSON although labelled so: the view falls back to the body as it came.
  { name: "invalid JSON", body: `{"a": 1, "broken": ${JSON.stringify(filler)}`, shown: (body) => body },
  // Escapes come out as the characters they stand for, and astral characters stay whole.
  { name: "unicode and escapes", body: padded('{"text":"\\u017c\\u00f3\\u0142\\u0107 😀 \\u2028","tab":"a\\tb","quote":"\\"","raw":"żółć"}'), shown: pretty },
  // Numbers are JavaScript's: beyond 2^53 rounded, 1.0 as 1, out of range as null.
  { name: "big numbers", body: padded('{"big":12345678901234567890,"one":1.0,"huge":1e400,"neg":-0,"exp":2.5E-7}'), shown: pretty },
];

let server: Server;
let origin = "";

beforeAll(async () => {
  server = createServer((request, response) => {
    const found = bodies.find((entry) => request.url === `/${encodeURIComponent(entry.name)}`);
    if (!found) return void response.writeHead(404).end();
    response.writeHead(200, { "content-type": "application/json" }).end(found.body);
  });
  origin = await listenOnLoopback(server);
  await startBrowserAndHost();
  // A first visit creates the database.
  await (await openBootedPage(browser.context, host)).close();
});

afterAll(async () => {
  await stopBrowserAndHost();
  await new Promise((resolve) => server?.close(resolve));
});

async function send(page: Page, path: string) {
  const editor = page.locator("[data-request-editor]");
  await editor.getByLabel("URL", { exact: true }).fill(`${origin}${path}`);
  await editor.getByRole("button", { name: "Send", exact: true }).click();
  await expect.poll(() => page.locator("[data-status-line] [data-status]").innerText(), { timeout: 30_000 }).toBe("200 OK");
}

describe("a large response", () => {
  it.each(bodies)("shows the same text as a small body would: $name", async ({ name, body, shown }) => {
    expect(body.length).toBeGreaterThan(300_000);
    const page = await openBootedPage(browser.context, host);
    try {
      await send(page, `/${encodeURIComponent(name)}`);
      // The code editor replaces the plain text once the layout is there.
      await page.locator("[data-body-content] [data-code-view]").waitFor({ timeout: 30_000 });
      const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Download", exact: true }).click()]);
      expect(readFileSync(await download.path(), "utf8")).toBe(shown(body));
      // The text came from the worker, not from the page's fallback.
      expect(page.workers().map((worker) => worker.url()).some((url) => /\/assets\/jsonWorker-[\w-]+\.js$/.test(url))).toBe(true);
    } finally {
      await page.close();
    }
  });

  it("writes a history row holding the response as the host answered it", async () => {
    const { name, body } = bodies[2];
    const page = await openBootedPage(browser.context, host);
    try {
      await send(page, `/${encodeURIComponent(name)}`);
      const rows = () => host.sqlite(`SELECT * FROM history WHERE url = '${origin}/${encodeURIComponent(name)}'`);
      await expect.poll(() => rows().length, { timeout: 30_000 }).toBeGreaterThan(0);
      const stored = rows()[0];
      expect(stored).toMatchObject({ method: "GET", status_code: 200, response_size: Buffer.byteLength(body) });
      const text = String(stored.response_snapshot_json);
      const snapshot = JSON.parse(text);
      // The compact text JSON.stringify writes, with the record's keys in the host's order and nothing the page adds.
      expect(text).toBe(JSON.stringify(snapshot));
      expect(Object.keys(snapshot)).toEqual(["status", "status_text", "headers", "set_cookies", "final_url", "body", "size_bytes", "duration_ms", "timing", "error", "request_method"]);
      expect(snapshot).toMatchObject({ status: 200, body, size_bytes: Buffer.byteLength(body), error: null, request_method: "GET", headers: { "content-type": "application/json" } });
      expect(snapshot.duration_ms).toBe(Number(stored.duration_ms));
      expect(JSON.parse(String(stored.request_snapshot_json))).toMatchObject({ method: "GET", url: `${origin}/${encodeURIComponent(name)}` });
    } finally {
      await page.close();
    }
  });
});
