// Builds the scan bench page, serves it with a project over loopback HTTP
// and runs one of its benches (page.ts) in Debian's chromium, each run in a
// new browser context.
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { launchChromium, VIEWPORT } from "../../e2e/support/browser.mjs";
import { serveScanSite } from "../../e2e/support/scan-site.mjs";

export async function openScanBench(project, site) {
  await build({
    configFile: false,
    root: fileURLToPath(new URL(".", import.meta.url)),
    logLevel: "warn",
    build: { outDir: site, emptyOutDir: true, modulePreload: { polyfill: false } },
    worker: { format: "es" },
  });
  const served = await serveScanSite({ project, site });
  const browser = await launchChromium();
  return {
    /** Runs the page's bench of that name over the project: "runScanBench" or "runNodeScanBench". */
    async scan(bench = "runScanBench") {
      const context = await browser.newContext({ viewport: VIEWPORT });
      try {
        const page = await context.newPage();
        await page.goto(served.origin);
        await page.waitForFunction((name) => typeof window[name] === "function", bench);
        return await page.evaluate(([name, path]) => window[name](path), [bench, project]);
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
