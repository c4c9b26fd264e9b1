import type { IncomingMessage, Server } from "node:http";

/** Starts `server` on 127.0.0.1 at a port the system picks; gives its origin, "http://127.0.0.1:PORT". */
export function listenOnLoopback(server: Server): Promise<string>;

/** A loopback port that was free a moment ago and has no listener now. */
export function closedPort(): Promise<number>;

/** A request's whole body as text. */
export function readBody(request: IncomingMessage): Promise<string>;
