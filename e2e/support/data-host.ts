import { mkdirSync } from "node:fs";
import { startServeHost, type ServeHost } from "./host.mjs";
import { pointPageAt } from "./node-page.mjs";

/*
 * Data tests need no browser: the page's database layer runs right here in
 * Node and reaches the host through the same loopback test transport the page
 * uses when opened at "/?token=T".
 */

export interface DataHost extends ServeHost {
  /** Resolves once a host call whose request body contains `text` has been answered. */
  answered(text: string): Promise<void>;
  /** Collects the host calls made from now until the returned function is called, which gives them. */
  recordCalls(): () => HostCall[];
}

/** One host call as the page sent it. */
export interface HostCall {
  cmd: string;
  query?: string;
  /** The path a file command was given. */
  path?: string;
}

type Waiter = { text: string; resolve: () => void };

/** Starts the host (options as for `startServeHost`) and points the page's modules here at it. */
export async function startDataHost(options?: Parameters<typeof startServeHost>[0]): Promise<DataHost> {
  const host = await startServeHost(options);
  const waiters: Waiter[] = [];
  const recorders = new Set<HostCall[]>();
  const plainFetch = globalThis.fetch;
  // Installed before the first host call, so the transport picks it up.
  globalThis.fetch = async (input, init) => {
    const response = await plainFetch(input, init);
    const body = typeof init?.body === "string" ? init.body : "";
    if (recorders.size > 0 && String(input).endsWith("/ipc/invoke")) {
      const { cmd, args } = JSON.parse(body) as { cmd: string; args?: { query?: string; path?: string } };
      const call: HostCall = { cmd, ...(args?.query === undefined ? {} : { query: args.query }), ...(typeof args?.path === "string" ? { path: args.path } : {}) };
      for (const calls of recorders) calls.push({ ...call });
    }
    for (const waiter of waiters.splice(0)) {
      if (body.includes(waiter.text)) waiter.resolve();
      else waiters.push(waiter);
    }
    return response;
  };
  pointPageAt(host);
  // Tests put database files of their own there before the host opens any.
  mkdirSync(host.configDir, { recursive: true });
  const recordCalls = () => {
    const calls: HostCall[] = [];
    recorders.add(calls);
    return () => {
      recorders.delete(calls);
      return calls;
    };
  };
  return { ...host, answered: (text) => new Promise((resolve) => waiters.push({ text, resolve })), recordCalls };
}
