// The globals the page's modules look for when they run in Node rather than
// in a browser.

/** Points the page's transport at the host: it is picked from the page's address at the first host call. */
export function pointPageAt(host) {
  const address = new URL(host.pageUrl());
  Object.defineProperty(globalThis, "location", { value: { origin: address.origin, search: address.search, href: address.href }, configurable: true });
}

/** localStorage as a plain map, for `globalThis.localStorage` in Node. */
export class MemoryStorage {
  #items = new Map();
  getItem(key) {
    return this.#items.has(key) ? this.#items.get(key) : null;
  }
  setItem(key, value) {
    this.#items.set(key, String(value));
  }
  removeItem(key) {
    this.#items.delete(key);
  }
  clear() {
    this.#items.clear();
  }
}
