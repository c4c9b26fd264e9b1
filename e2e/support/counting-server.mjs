// A loopback HTTP server that counts the requests it is serving at once, the
// most it ever served at once, and the requests it has received, by path.
// Load tests and the load-test benchmark send to it.
import { createServer } from "node:http";
import { listenOnLoopback } from "./loopback.mjs";

/**
 * Paths it answers: `/ok` at once with 200; `/wait?ms=N` with 200 after N ms;
 * `/flaky` with 500 for every tenth request to that path and 200 otherwise.
 */
export async function startCountingServer() {
  const counts = { inFlight: 0, maxInFlight: 0, total: 0, byPath: new Map() };
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? "/", "http://127.0.0.1");
    counts.inFlight += 1;
    counts.maxInFlight = Math.max(counts.maxInFlight, counts.inFlight);
    counts.total += 1;
    const seen = (counts.byPath.get(url.pathname) ?? 0) + 1;
    counts.byPath.set(url.pathname, seen);
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      counts.inFlight -= 1;
    };
    // A request counts until its answer is written or its client goes away.
    response.on("finish", finish);
    response.on("close", finish);
    const answer = (status) => response.writeHead(status, { "content-type": "text/plain", "content-length": "2" }).end("ok");
    request.resume();
    request.on("end", () => {
      if (url.pathname === "/wait") setTimeout(() => answer(200), Number(url.searchParams.get("ms") ?? 0));
      else if (url.pathname === "/flaky") answer(seen % 10 === 0 ? 500 : 200);
      else answer(200);
    });
  });
  server.keepAliveTimeout = 1000;
  const origin = await listenOnLoopback(server);
  return {
    origin,
    counts,
    /** Resolves once at least `count` requests are being served at once. */
    async untilInFlight(count) {
      while (counts.inFlight < count) await new Promise((resolve) => setTimeout(resolve, 5));
    },
    /** Resolves once nothing is being served. */
    async untilIdle() {
      while (counts.inFlight > 0) await new Promise((resolve) => setTimeout(resolve, 5));
    },
    reset() {
      counts.maxInFlight = counts.inFlight;
      counts.total = 0;
      counts.byPath.clear();
    },
    close() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}
