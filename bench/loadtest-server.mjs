// The loopback server of the load-test benchmark, in its own process so that
// it takes no CPU from the engine it is measured with. Prints its origin.
// It counts the requests it holds at once: GET /peak answers the most since
// the last /peak (that request itself not counted) and starts the count anew,
// so a run's concurrency cap is checked where the requests arrive. "/ok"
// answers at once, so requests seldom meet there; "/hold" answers after
// the milliseconds of its first argument (20 when absent), so every request
// in flight is held at the server at the same time.
import { createServer } from "node:http";
import { listenOnLoopback } from "../e2e/support/loopback.mjs";

const HOLD_MS = Number(process.argv[2] ?? 20);
let open = 0;
let peak = 0;

const server = createServer((request, response) => {
  if (request.url === "/peak") {
    const most = peak;
    peak = open;
    response.writeHead(200, { "content-type": "text/plain" }).end(String(most));
    return;
  }
  open += 1;
  peak = Math.max(peak, open);
  let counted = true;
  const done = () => {
    if (!counted) return;
    counted = false;
    open -= 1;
  };
  response.on("finish", done);
  response.on("close", done);
  request.resume();
  const answer = () => response.writeHead(200, { "content-type": "text/plain", "content-length": "2" }).end("ok");
  request.on("end", () => (request.url === "/hold" ? setTimeout(answer, HOLD_MS) : answer()));
});
console.log(await listenOnLoopback(server));
process.on("SIGTERM", () => process.exit(0));
