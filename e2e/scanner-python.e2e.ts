import { lstatSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium, VIEWPORT } from "./support/browser.mjs";
import { listenOnLoopback } from "./support/loopback.mjs";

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
const TYPES: Record<string, string> = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

let server: Server;
let origin = "";
let browser: Browser;
let page: Page;

const reply = (response: import("node:http").ServerResponse, body: unknown) => {
  response.writeHead(200, { "content-type": "application/json" });
  response.end(JSON.stringify(body));
};

beforeAll(async () => {
  await build({
    configFile: false,
    root: join(here, "scan-python"),
    logLevel: "warn",
    build: { outDir: site, emptyOutDir: true, modulePreload: { polyfill: false } },
    worker: { format: "es" },
  });
  server = createServer((request, response) => {
    const url = new URL(request.url ?? "/", "http://127.0.0.1");
    if (url.pathname.startsWith("/fs/")) {
      const path = url.searchParams.get("path") ?? "";
      // Only the fixture project is served.
      if (!path.startsWith(project)) return reply(response, { ok: false, error: "outside the project" });
      try {
        if (url.pathname === "/fs/readFile") return reply(response, { ok: true, value: readFileSync(path, "utf8") });
        if (url.pathname === "/fs/readDir") {
          const entries = readdirSync(path, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1));
          return reply(response, { ok: true, value: entries.map((entry) => ({ name: entry.name, isDirectory: entry.isDirectory() })) });
        }
        if (url.pathname === "/fs/exists") {
          try {
            lstatSync(path);
            return reply(response, { ok: true, value: true });
          } catch {
            return reply(response, { ok: true, value: false });
          }
        }
      } catch (error) {
        return reply(response, { ok: false, error: String(error) });
      }
    }
    const file = join(site, url.pathname === "/" ? "index.html" : url.pathname);
    if (!file.startsWith(site)) return response.writeHead(404).end();
    try {
      const body = readFileSync(file);
      response.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream", "content-security-policy": POLICY });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  origin = await listenOnLoopback(server);
  browser = await launchChromium();
  page = await (await browser.newContext({ viewport: VIEWPORT })).newPage();
  await page.goto(origin);
  await page.waitForFunction(() => typeof (window as unknown as { runScan?: unknown }).runScan === "function");
}, 120_000);

afterAll(async () => {
  await browser?.close();
  server?.close();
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
