import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { startServeHost, type ServeHost } from "./support/host";

/*
 * Data tests need no browser: the page's database layer runs right here in
 * Node and reaches the host through the same loopback test transport the page
 * uses when opened at "/?token=T".
 */

export interface DataHost extends ServeHost {
  /** The host's configuration folder, where its database files live. */
  configDir: string;
  /** Runs SQL on a database file of the host with the sqlite3 shell; gives its rows as JSON records. */
  sqlite(sql: string, file?: string): Record<string, unknown>[];
  /** Resolves once a host call whose request body contains `text` has been answered. */
  answered(text: string): Promise<void>;
}

type Waiter = { text: string; resolve: () => void };

export async function startDataHost(): Promise<DataHost> {
  const host = await startServeHost();
  const url = new URL(`${host.url}?token=${host.token}`);
  // The page's transport is picked from its address at the first host call.
  const waiters: Waiter[] = [];
  const plainFetch = globalThis.fetch;
  // Installed before the first host call, so the transport picks it up.
  globalThis.fetch = async (input, init) => {
    const response = await plainFetch(input, init);
    const body = typeof init?.body === "string" ? init.body : "";
    for (const waiter of waiters.splice(0)) {
      if (body.includes(waiter.text)) waiter.resolve();
      else waiters.push(waiter);
    }
    return response;
  };
  Object.defineProperty(globalThis, "location", { value: { origin: url.origin, search: url.search }, configurable: true });
  const configDir = join(host.home, ".config", "com.korvane.app");
  mkdirSync(configDir, { recursive: true });
  return {
    ...host,
    configDir,
    answered: (text) => new Promise((resolve) => waiters.push({ text, resolve })),
    sqlite(sql, file = "korvane.db") {
      const output = execFileSync("sqlite3", ["-json", join(configDir, file), sql], { encoding: "utf8" }).trim();
      return output === "" ? [] : (JSON.parse(output) as Record<string, unknown>[]);
    },
  };
}
