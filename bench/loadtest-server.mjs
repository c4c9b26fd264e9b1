// The loopback server of the load-test benchmark, in its own process so that
// it takes no CPU from the engine it is measured with. Prints its origin.
import { createServer } from "node:http";
import { listenOnLoopback } from "../e2e/support/loopback.mjs";

const server = createServer((request, response) => {
  request.resume();
  request.on("end", () => response.writeHead(200, { "content-type": "text/plain", "content-length": "2" }).end("ok"));
});
console.log(await listenOnLoopback(server));
process.on("SIGTERM", () => process.exit(0));
