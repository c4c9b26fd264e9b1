import type { ServeHost } from "./host.mjs";

/** Points the page's transport at the host: it is picked from the page's address at the first host call. */
export function pointPageAt(host: Pick<ServeHost, "pageUrl">): void;

/** localStorage as a plain map, for `globalThis.localStorage` in Node. */
export class MemoryStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  clear(): void;
}
