import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium, VIEWPORT } from "./support/browser.mjs";
import { serveScanSite, type ScanSite } from "./support/scan-site.mjs";

// A Python project scanned in chromium through the scanner's own worker,
// which loads tree-sitter and the Python grammar as WebAssembly assets of the
// build. The page is served with a policy that allows compiling WebAssembly
// and nothing else beyond its own scripts, and the modules typed as the host
// types them.

const here = fileURLToPath(new URL(".", import.meta.url));
const project = join(here, "../ui/scanner/python/fixtures/fastapi_app");
const scratch = mkdtempSync(join(tmpdir(), "korvane-scan-python-"));
const site = join(scratch, "site");
const POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";

let scanSite: ScanSite | undefined;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  await build({
    configFile: false,
    root: join(here, "scan-python"),
    logLevel: "warn",
    build: { outDir: site, emptyOutDir: true, modulePreload: { polyfill: false } },
    worker: { format: "es" },
  });
  scanSite = await serveScanSite({ project, site, headers: { "content-security-policy": POLICY } });
  browser = await launchChromium();
  page = await (await browser.newContext({ viewport: VIEWPORT })).newPage();
  await page.goto(scanSite.origin);
  await page.waitForFunction(() => typeof (window as unknown as { runScan?: unknown }).runScan === "function");
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await scanSite?.close();
  rmSync(scratch, { recursive: true, force: true });
});

describe("a Python project scanned in the browser", () => {
  it("finds the FastAPI routes through the scan worker", async () => {
    const result = await page.evaluate(
      (projectPath) => (window as unknown as { runScan(options: { projectPath: string }): Promise<{ language: string; frameworks: string[]; endpoints: Array<{ method: string; path: string; requestBody?: { schema?: unknown } }>; warnings: unknown[] }> }).runScan({ projectPath }),
      project,
    );
    expect([result.language, result.frameworks, result.warnings]).toEqual(["python", ["fastapi"], []]);
    expect(result.endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`).sort()).toEqual([
      "DELETE /api/users/{user_id}", "GET /api/users", "GET /api/users/me", "GET /api/users/{user_id}", "GET /api/v1/items", "GET /health",
      "POST /api/users", "POST /api/v1/items/{item_id}/image", "POST /echo", "PUT /api/v1/items/{item_id}",
    ]);
    expect(result.endpoints.find((endpoint) => endpoint.method === "POST" && endpoint.path === "/api/users")?.requestBody?.schema).toEqual({ name: "aa", email: "", age: 0 });
  });
});
