// The page's boot in Debian's chromium (headless, the browser tests' flags)
// against a fresh `korvane --serve`, for bench/startup.py to print beside the
// desktop window: per cold load in a fresh context, navigation start to the
// splash's removal. Prints one JSON line {"boot_ms":[…]}.
//   node bench/startup-chromium.mjs [runs]
import { launchChromium, VIEWPORT } from "../e2e/support/browser.mjs";
import { startServeHost } from "../e2e/support/host.mjs";

const RUNS = Number(process.argv[2] ?? 3);
const host = await startServeHost();
const browser = await launchChromium();
try {
  const boots = [];
  for (let run = 0; run < RUNS; run++) {
    const context = await browser.newContext({ viewport: VIEWPORT });
    const page = await context.newPage();
    await page.addInitScript(() => {
      new MutationObserver((_, observer) => {
        if (document.readyState !== "loading" && !document.getElementById("app-splash")) {
          window.__splashGoneAt = performance.now();
          observer.disconnect();
        }
      }).observe(document, { childList: true, subtree: true });
    });
    await page.goto(host.pageUrl());
    await page.waitForFunction(() => window.__splashGoneAt !== undefined, null, { timeout: 60_000 });
    boots.push(await page.evaluate(() => window.__splashGoneAt));
    await context.close();
  }
  console.log(JSON.stringify({ boot_ms: boots }));
} finally {
  await browser.close();
  await host.stop();
}
