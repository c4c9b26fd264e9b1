// Debian's chromium as the browser tests and the benchmarks run it; Playwright
// never downloads a browser of its own here.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { watchPageErrors } from "./page-errors.mjs";

const CHROMIUM = "/usr/bin/chromium";

const ARGS = [
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export const VIEWPORT = { width: 1400, height: 900 };

// Tests run as root, where chromium's sandbox cannot start.
const LAUNCH = { executablePath: CHROMIUM, headless: true, chromiumSandbox: false, args: ARGS };

/** A headless chromium with a fresh profile folder, removed again on close; its pages' uncaught errors are recorded (page-errors.mjs). */
export async function launchBrowser(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), "korvane-chromium-"));
  const context = await chromium.launchPersistentContext(profile, { ...LAUNCH, viewport: VIEWPORT, ...options });
  watchPageErrors(context);
  return {
    context,
    async close() {
      await context.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** A headless chromium to open fresh contexts in (`browser.newContext({ viewport: VIEWPORT })`), one per cold run. */
export function launchChromium() {
  return chromium.launch(LAUNCH);
}
