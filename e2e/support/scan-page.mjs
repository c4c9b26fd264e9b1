// Builds the scan page with Vite (its worker bundled beside it) and serves it
// and one project folder's files on 127.0.0.1.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { serveScanSite } from "./scan-site.mjs";

const here = fileURLToPath(new URL("./scan-page/", import.meta.url));

export async function serveScanPage(projectRoot) {
  const site = mkdtempSync(join(tmpdir(), "korvane-scan-page-"));
  await build({
    configFile: false,
    root: here,
    logLevel: "warn",
    build: { outDir: site, emptyOutDir: true, modulePreload: { polyfill: false } },
    worker: { format: "es" },
  });
  const served = await serveScanSite({ project: resolve(projectRoot), site });
  return {
    origin: served.origin,
    async close() {
      await served.close();
      rmSync(site, { recursive: true, force: true });
    },
  };
}
