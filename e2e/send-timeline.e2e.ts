import { createServer, type Server } from "node:http";
import { performance } from "node:perf_hooks";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { listenOnLoopback } from "./support/loopback.mjs";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// The Timing view of a send in chromium against `korvane --serve`: the spans
// nest. The loopback server's own answer time lies inside the host's
// timing.total_ms ("Total"), that inside the http stage ("Http"), and the http
// stage inside the whole send as the page saw it, from the click on Send to the
// answer on screen. The first send of a page is checked as well as a later one.

let page: Page;
let server: Server;
let origin = "";
// How long the server held each request, in milliseconds.
const held: number[] = [];
let release: (() => void) | null = null;

beforeAll(async () => {
  server = createServer((request, response) => {
    const started = performance.now();
    request.resume();
    request.on("end", () => {
      // Answered once the page shows its waiting view, so the exchange is more than a loopback round trip.
      release = () => {
        held.push(performance.now() - started);
        response.writeHead(200, { "content-type": "application/json" }).end('{"ok":true}');
      };
    });
  });
  origin = await listenOnLoopback(server);
  await startBrowserAndHost();
  page = await openBootedPage(browser.context, host);
});

afterAll(async () => {
  await page?.close();
  await stopBrowserAndHost();
  await new Promise((resolve) => server?.close(resolve));
});

const editor = () => page.locator("[data-request-editor]");

/** Sends by the Send button; gives the span from the click to the answer's status line on screen. */
async function sendAndTime(): Promise<number> {
  const clicked = performance.now();
  await editor().locator("[data-send]").click();
  await page.getByText("Sending request").waitFor();
  await expect.poll(() => release !== null).toBe(true);
  release!();
  release = null;
  // The last answer's status line stays mounted under the waiting view, so the
  // answer to this send is on screen only once that view is gone.
  await page.getByText("Sending request").waitFor({ state: "hidden" });
  await page.locator("[data-status-line] [data-status]", { hasText: "200 OK" }).waitFor();
  return performance.now() - clicked;
}

/** The Timing view's rows as label → whole milliseconds. */
async function timing(): Promise<Record<string, number>> {
  await page.getByRole("tab", { name: "Timing", exact: true }).click();
  const lines = (await page.locator('[data-response-view="timeline"]').innerText()).split("\n").map((line) => line.trim()).filter(Boolean);
  const rows: Record<string, number> = {};
  for (let index = 0; index + 1 < lines.length; index += 1) {
    const value = /^(\d+) ms$/.exec(lines[index + 1]);
    if (value) rows[lines[index]] = Number(value[1]);
  }
  return rows;
}

describe("the Timing view of a send", () => {
  it.each([["the first send of the page"], ["a later send"]])("nests the server's answer time, Total, Http and the whole send: %s", async () => {
    await editor().getByLabel("URL", { exact: true }).fill(`${origin}/held`);
    const whole = await sendAndTime();
    const rows = await timing();
    const serverSpan = held.at(-1)!;

    expect(rows.Total).toBeGreaterThanOrEqual(Math.floor(serverSpan));
    // The http stage is the host call: never shorter than the host's own exchange, never longer than the send.
    expect(rows.Http).toBeGreaterThanOrEqual(rows.Total);
    expect(rows.Http).toBeLessThanOrEqual(Math.ceil(whole));
    // The next send starts from the view the user reads by default.
    await page.getByRole("tab", { name: "Pretty", exact: true }).click();
  });
});
