import type { BrowserContextOptions } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { launchBrowser, type Browser } from "./browser.mjs";
import { startServeHost, type ServeHost } from "./host.mjs";

// The `korvane --serve` and the chromium a browser test file drives. Each file
// runs in a module context of its own, so these are the file's own pair.
export let host: ServeHost;
export let browser: Browser;

export interface BrowserAndHostOptions {
  host?: Parameters<typeof startServeHost>[0];
  browser?: BrowserContextOptions;
}

/** Starts the host and then the browser; for a file whose set-up does more around them. */
export async function startBrowserAndHost(options: BrowserAndHostOptions = {}): Promise<void> {
  host = await startServeHost(options.host);
  browser = await launchBrowser(options.browser);
}

/** Closes the browser and then stops the host, whichever of them was started. */
export async function stopBrowserAndHost(): Promise<void> {
  await browser?.close();
  await host?.stop();
}

/** The file's tests get a fresh host and browser before them, both stopped after them. */
export function useBrowserAndHost(options: BrowserAndHostOptions = {}): void {
  beforeAll(() => startBrowserAndHost(options));
  afterAll(stopBrowserAndHost);
}
