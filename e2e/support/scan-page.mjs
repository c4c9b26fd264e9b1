// Serves the scan page (built here with Vite, its worker bundled beside it)
// and answers its file requests for one project folder, on 127.0.0.1.
import { lstatSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { listenOnLoopback } from "./loopback.mjs";

const here = fileURLToPath(new URL("./scan-page/", import.meta.url));
const TYPES = { ".html": "text/html", ".js": "text/javascript" };

const answer = (response, body) => {
  response.writeHead(200, { "content-type": "application/json" });
  response.end(JSON.stringify(body));
};

/**
 * Answers a page's `/fs/readFile`, `/fs/readDir` or `/fs/exists` request for a
 * path below `projectRoot` (anything else is refused); false when `url` is no
 * such request.
 */
export function answerProjectFileRequest(projectRoot, url, response) {
  if (!["/fs/readFile", "/fs/readDir", "/fs/exists"].includes(url.pathname)) return false;
  const path = resolve(url.searchParams.get("path") ?? "");
  if (path !== projectRoot && !path.startsWith(`${projectRoot}/`)) {
    answer(response, { ok: false, error: "outside the project" });
    return true;
  }
  try {
    if (url.pathname === "/fs/readFile") answer(response, { ok: true, value: readFileSync(path, "utf8") });
    else if (url.pathname === "/fs/readDir") answer(response, { ok: true, value: readdirSync(path).sort().map((name) => ({ name, isDirectory: statSync(join(path, name)).isDirectory() })) });
    else answer(response, { ok: true, value: existsWithoutFollowing(path) });
  } catch (error) {
    answer(response, { ok: false, error: String(error) });
  }
  return true;
}

function existsWithoutFollowing(path) {
  try {
    lstatSync(path);
    return true;
  } catch {
    return false;
  }
}

/** Serves a built page's files from `site`. */
export function serveBuiltPage(site, url, response) {
  const file = join(site, url.pathname === "/" ? "index.html" : url.pathname);
  if (!file.startsWith(site)) return response.writeHead(404).end();
  try {
    const body = readFileSync(file);
    response.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
}

export async function serveScanPage(projectRoot) {
  const site = mkdtempSync(join(tmpdir(), "korvane-scan-page-"));
  await build({
    configFile: false,
    root: here,
    logLevel: "warn",
    build: { outDir: site, emptyOutDir: true, modulePreload: { polyfill: false } },
    worker: { format: "es" },
  });
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? "/", "http://127.0.0.1");
    if (!answerProjectFileRequest(projectRoot, url, response)) serveBuiltPage(site, url, response);
  });
  const origin = await listenOnLoopback(server);
  return {
    origin,
    async close() {
      await new Promise((done) => server.close(done));
      rmSync(site, { recursive: true, force: true });
    },
  };
}
