// A git remote on 127.0.0.1: `git http-backend` over the bare repositories of
// a folder, behind an optional Basic-auth gate, and a server on another port
// that redirects every request to it. Each records what it was sent.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { listenOnLoopback } from "./loopback.mjs";

function readBytes(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks)));
    request.on("error", reject);
  });
}

/** Runs `git http-backend` once as a CGI program; gives status, headers and body. */
function runBackend(root, request, body, user) {
  const target = new URL(request.url, "http://127.0.0.1");
  const env = {
    PATH: process.env.PATH ?? "/usr/bin:/bin",
    GIT_PROJECT_ROOT: root,
    GIT_HTTP_EXPORT_ALL: "1",
    GATEWAY_INTERFACE: "CGI/1.1",
    SERVER_PROTOCOL: "HTTP/1.1",
    REQUEST_METHOD: request.method,
    PATH_INFO: decodeURIComponent(target.pathname),
    QUERY_STRING: target.search.slice(1),
    REMOTE_ADDR: "127.0.0.1",
    CONTENT_TYPE: request.headers["content-type"] ?? "",
    CONTENT_LENGTH: String(body.length),
    // http-backend allows receive-pack for an authenticated user only.
    ...(user ? { REMOTE_USER: user } : {}),
    ...(request.headers["git-protocol"] ? { GIT_PROTOCOL: request.headers["git-protocol"] } : {}),
  };
  return new Promise((resolve, reject) => {
    const child = spawn("git", ["http-backend"], { env, stdio: ["pipe", "pipe", "ignore"] });
    const chunks = [];
    child.stdout.on("data", (chunk) => chunks.push(chunk));
    child.on("error", reject);
    child.on("close", () => {
      const output = Buffer.concat(chunks);
      let split = output.indexOf("\r\n\r\n");
      let gap = 4;
      if (split < 0) {
        split = output.indexOf("\n\n");
        gap = 2;
      }
      const headers = {};
      let status = 200;
      for (const line of output.subarray(0, split).toString("latin1").split(/\r?\n/)) {
        const colon = line.indexOf(":");
        if (colon < 0) continue;
        const name = line.slice(0, colon).trim();
        const value = line.slice(colon + 1).trim();
        if (name.toLowerCase() === "status") status = Number(value.split(" ")[0]);
        else headers[name] = value;
      }
      resolve({ status, headers, body: output.subarray(split + gap) });
    });
    // The backend may answer before it has read the whole body.
    child.stdin.on("error", () => undefined);
    child.stdin.end(body);
  });
}

/**
 * Serves the bare repositories under `root` at /NAME.git. With `credentials`
 * ({username, password}) every request needs them as Basic authentication and
 * is otherwise answered 401. `seen` lists each request's path, Authorization and
 * body length (`bodyBytes`) and, once answered, the backend's time (`backendMs`).
 */
export async function startGitServer({ root, credentials = null }) {
  const seen = [];
  const expected = credentials ? `Basic ${Buffer.from(`${credentials.username}:${credentials.password}`).toString("base64")}` : null;
  const server = createServer(async (request, response) => {
    const body = await readBytes(request);
    const authorization = request.headers.authorization ?? null;
    const entry = { method: request.method, path: request.url, authorization, cookie: request.headers.cookie ?? null, bodyBytes: body.length };
    seen.push(entry);
    if (expected && authorization !== expected) {
      response.writeHead(401, { "WWW-Authenticate": 'Basic realm="git"', "Content-Type": "text/plain" });
      response.end("authentication required");
      return;
    }
    const started = performance.now();
    const answer = await runBackend(root, request, body, credentials ? credentials.username : "korvane-test");
    // How long the backend took to answer, for benchmarks to tell it from the client's own time.
    entry.backendMs = performance.now() - started;
    response.writeHead(answer.status, answer.headers);
    response.end(answer.body);
  });
  const origin = await listenOnLoopback(server);
  return { origin, seen, close: () => new Promise((resolve) => server.close(resolve)) };
}

/** Answers every request with 307 to the same path at `target` (another origin). */
export async function startRedirectServer(target) {
  const seen = [];
  const server = createServer(async (request, response) => {
    await readBytes(request);
    seen.push({ method: request.method, path: request.url, authorization: request.headers.authorization ?? null });
    response.writeHead(307, { Location: `${target}${request.url}` });
    response.end();
  });
  const origin = await listenOnLoopback(server);
  return { origin, seen, close: () => new Promise((resolve) => server.close(resolve)) };
}
