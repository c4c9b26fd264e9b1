import type { IncomingHttpHeaders, IncomingMessage, Server, ServerResponse } from "node:http";

/** Starts `server` on 127.0.0.1 at a port the system picks; gives its origin, "http://127.0.0.1:PORT". */
export function listenOnLoopback(server: Server): Promise<string>;

/** A loopback port that was free a moment ago and has no listener now. */
export function closedPort(): Promise<number>;

/** A request's whole body as text. */
export function readBody(request: IncomingMessage): Promise<string>;

/** One request as an echo server received it. */
export interface Echo {
  method: string;
  url: string;
  headers: IncomingHttpHeaders;
  body: string;
}

export interface EchoServer {
  origin: string;
  /** Every request so far, oldest first. */
  received: Echo[];
  close(): Promise<void>;
}

/**
 * An echo server on 127.0.0.1 that records every request it receives. Each is
 * answered with its own record as JSON unless `answer(echo, response)` answers
 * it and returns true.
 */
export function startEchoServer(answer?: (echo: Echo, response: ServerResponse) => boolean): Promise<EchoServer>;
