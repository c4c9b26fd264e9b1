// A loopback server for scan pages built with Vite: it serves the built site
// and answers the page's file requests (/fs/readFile, /fs/readDir,
// /fs/exists, /fs/list) for one project folder, standing in for the host.
import { lstatSync, readFileSync, readdirSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, resolve } from "node:path";
import { listenOnLoopback } from "./loopback.mjs";

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

function listFiles(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return lstatSync(path).isDirectory() ? listFiles(path) : [path];
  });
}

function answerFs(pathname, path) {
  switch (pathname) {
    case "/fs/readFile":
      return readFileSync(path, "utf8");
    case "/fs/readDir":
      return readdirSync(path).sort().map((name) => ({ name, isDirectory: statSync(join(path, name)).isDirectory() }));
    case "/fs/exists":
      try {
        lstatSync(path);
        return true;
      } catch {
        return false;
      }
    case "/fs/list":
      return listFiles(join(path, "src"));
    default:
      throw new Error(`no such operation: ${pathname}`);
  }
}

export async function serveScanSite({ project, site, headers = {} }) {
  const server = createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    if (url.pathname.startsWith("/fs/")) {
      const path = resolve(url.searchParams.get("path") ?? "");
      let body;
      // Only the project is served.
      if (path !== project && !path.startsWith(`${project}/`)) body = { ok: false, error: "outside the project" };
      else {
        try {
          body = { ok: true, value: answerFs(url.pathname, path) };
        } catch (error) {
          body = { ok: false, error: String(error) };
        }
      }
      response.writeHead(200, { "content-type": "application/json" });
      return response.end(JSON.stringify(body));
    }
    const file = join(site, url.pathname === "/" ? "index.html" : url.pathname);
    if (!file.startsWith(site)) return response.writeHead(404).end();
    try {
      const body = readFileSync(file);
      response.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream", ...headers });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  const origin = await listenOnLoopback(server);
  return { origin, close: () => new Promise((resolve) => server.close(() => resolve())) };
}
