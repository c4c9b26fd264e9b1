// Small HTTP servers on 127.0.0.1 that tests and benchmarks send to.
import { createServer } from "node:http";

/** Starts `server` on 127.0.0.1 at a port the system picks; gives its origin, "http://127.0.0.1:PORT". */
export async function listenOnLoopback(server) {
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return `http://127.0.0.1:${server.address().port}`;
}

/** A loopback port that was free a moment ago and has no listener now. */
export async function closedPort() {
  const closed = createServer();
  const origin = await listenOnLoopback(closed);
  await new Promise((resolve) => closed.close(resolve));
  return Number(new URL(origin).port);
}

/** A request's whole body as text. */
export function readBody(request) {
  return new Promise((resolve, reject) => {
    let text = "";
    request.setEncoding("utf8");
    request.on("data", (chunk) => (text += chunk));
    request.on("end", () => resolve(text));
    request.on("error", reject);
  });
}

/**
 * An echo server on 127.0.0.1 that records every request it receives. Each is
 * answered with its own record as JSON unless `answer(echo, response)` answers
 * it and returns true.
 */
export async function startEchoServer(answer) {
  const received = [];
  const server = createServer(async (request, response) => {
    const body = await readBody(request);
    const echo = { method: request.method ?? "", url: request.url ?? "", headers: request.headers, body };
    received.push(echo);
    if (answer?.(echo, response)) return;
    response.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(echo));
  });
  const origin = await listenOnLoopback(server);
  return { origin, received, close: () => new Promise((resolve) => server.close(resolve)) };
}
