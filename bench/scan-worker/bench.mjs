// Builds a scan bench page (by default this folder's: a scan, a rescan
// through the same client and one through a fresh client), serves it with a
// project over loopback HTTP and runs its `runScanBench` in Debian's
// chromium, each run in a new browser context.
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { launchChromium, VIEWPORT } from "../../e2e/support/browser.mjs";
import { serveScanSite } from "../../e2e/support/scan-site.mjs";

export async function openScanBench(project, site, page = new URL(".", import.meta.url)) {
  await build({
    configFile: false,
    root: fileURLToPath(page),
    logLevel: "warn",
    build: { outDir: site, emptyOutDir: true, modulePreload: { polyfill: false } },
    worker: { format: "es" },
  });
  const served = await serveScanSite({ project, site });
  const browser = await launchChromium();
  return {
    async scan() {
      const context = await browser.newContext({ viewport: VIEWPORT });
      try {
        const page = await context.newPage();
        await page.goto(served.origin);
        await page.waitForFunction(() => typeof window.runScanBench === "function");
        return await page.evaluate((path) => window.runScanBench(path), project);
      } finally {
        await context.close();
      }
    },
    async close() {
      await browser.close();
      await served.close();
    },
  };
}
