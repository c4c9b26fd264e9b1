// A loopback server for scan pages built with Vite: it serves the built site
// and answers the page's file requests (/fs/readFile, /fs/readDir,
// /fs/exists, /fs/list, and /fs/readFiles: many files in one request, as the
// host's batched read answers them) for one project folder, standing in for
// the host.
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

const inProject = (project, path) => path === project || path.startsWith(`${project}/`);

function readFiles(project, paths) {
  // As the host does: one path outside the project refuses the whole call.
  if (!Array.isArray(paths) || paths.some((path) => typeof path !== "string" || !inProject(project, resolve(path)))) return { ok: false, error: "outside the project" };
  return {
    ok: true,
    value: paths.map((path) => {
      try {
        return { text: readFileSync(resolve(path), "utf8") };
      } catch (error) {
        return { error: String(error) };
      }
    }),
  };
}

export async function serveScanSite({ project, site, headers = {} }) {
  const server = createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    if (url.pathname === "/fs/readFiles" && request.method === "POST") {
      const chunks = [];
      request.on("data", (chunk) => chunks.push(chunk));
      request.on("end", () => {
        let body;
        try {
          body = readFiles(project, JSON.parse(Buffer.concat(chunks).toString("utf8")).paths);
        } catch (error) {
          body = { ok: false, error: String(error) };
        }
        response.writeHead(200, { "content-type": "application/json" });
        response.end(JSON.stringify(body));
      });
      return;
    }
    if (url.pathname.startsWith("/fs/")) {
      const path = resolve(url.searchParams.get("path") ?? "");
      let body;
      // Only the project is served.
      if (!inProject(project, path)) body = { ok: false, error: "outside the project" };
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
