// A loopback server for scan pages built with Vite: it serves the built site
// and answers the page's file requests (/fs/readFile, /fs/readDir,
// /fs/exists, /fs/list, and /fs/readFiles and /fs/existsMany: many paths in
// one request, as the host's batched calls answer them) for one project
// folder, standing in for the host.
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
      // As the host lists a folder: the entry types come with the listing; only a link is looked through.
      return readdirSync(path, { withFileTypes: true })
        .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))
        .map((entry) => ({ name: entry.name, isDirectory: entry.isSymbolicLink() ? statSync(join(path, entry.name)).isDirectory() : entry.isDirectory() }));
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

function existsMany(project, paths) {
  if (!Array.isArray(paths) || paths.some((path) => typeof path !== "string" || !inProject(project, resolve(path)))) return { ok: false, error: "outside the project" };
  return { ok: true, value: paths.map((path) => answerFs("/fs/exists", resolve(path))) };
}

const BATCHES = { "/fs/readFiles": readFiles, "/fs/existsMany": existsMany };

export async function serveScanSite({ project, site, headers = {} }) {
  const server = createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    const batch = BATCHES[url.pathname];
    if (batch && request.method === "POST") {
      const chunks = [];
      request.on("data", (chunk) => chunks.push(chunk));
      request.on("end", () => {
        let body;
        try {
          body = batch(project, JSON.parse(Buffer.concat(chunks).toString("utf8")).paths);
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
