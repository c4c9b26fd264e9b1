// Headers as fetch defines them: names checked against the token grammar,
// values trimmed of HTTP whitespace, iteration sorted with values combined.
import { brand, illegalInvocation, makeIterator, requireArgs } from "./marshal";

type Pair = [string, string];
type HeadersState = { list: Pair[]; immutable: boolean };

const TOKEN = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;
const EDGE_WHITESPACE = /^[\t\n\r ]+|[\t\n\r ]+$/g;

function byteString(value: unknown, what: string): string {
  const text = String(value);
  for (let index = 0; index < text.length; index += 1) {
    const unit = text.charCodeAt(index);
    if (unit > 0xff) {
      throw new TypeError(`Failed to execute '${what}' on 'Headers': String contains non ISO-8859-1 code point.`);
    }
  }
  return text;
}

function headerName(value: unknown, what: string): string {
  const name = byteString(value, what);
  if (!TOKEN.test(name)) throw new TypeError(`Failed to execute '${what}' on 'Headers': Invalid name`);
  return name.toLowerCase();
}

function headerValue(value: unknown, what: string): string {
  const text = byteString(value, what).replace(EDGE_WHITESPACE, "");
  if (/[\0\r\n]/.test(text)) throw new TypeError(`Failed to execute '${what}' on 'Headers': Invalid value`);
  return text;
}

export function createHeaders() {
  const states = new WeakMap<object, HeadersState>();
  const state = (self: unknown): HeadersState => states.get(self as object) ?? illegalInvocation();
  const writable = (self: unknown, what: string): HeadersState => {
    const entry = state(self);
    if (entry.immutable) throw new TypeError(`Failed to execute '${what}' on 'Headers': Headers are immutable`);
    return entry;
  };

  function append(entry: HeadersState, name: unknown, value: unknown, what: string) {
    entry.list.push([headerName(name, what), headerValue(value, what)]);
  }

  /** The list sorted by name, values of one name joined; set-cookie values stay apart. */
  function sortAndCombine(list: Pair[]): Pair[] {
    const names = [...new Set(list.map(([name]) => name))].sort();
    const out: Pair[] = [];
    for (const name of names) {
      const values = list.filter(([key]) => key === name).map(([, value]) => value);
      if (name === "set-cookie") for (const value of values) out.push([name, value]);
      else out.push([name, values.join(", ")]);
    }
    return out;
  }

  function fill(entry: HeadersState, init: unknown) {
    if (init === undefined || init === null) {
      if (init === null) throw new TypeError("Failed to construct 'Headers': The provided value is not of type '(record<ByteString, ByteString> or sequence<sequence<ByteString>>)'.");
      return;
    }
    if (typeof init !== "object" && typeof init !== "function") {
      throw new TypeError("Failed to construct 'Headers': The provided value is not of type '(record<ByteString, ByteString> or sequence<sequence<ByteString>>)'.");
    }
    const source = init as Record<string | symbol, unknown>;
    const iterate = source[Symbol.iterator];
    if (iterate !== undefined && iterate !== null) {
      for (const pair of source as unknown as Iterable<unknown>) {
        if (pair === null || (typeof pair !== "object" && typeof pair !== "function")) {
          throw new TypeError("Failed to construct 'Headers': The provided value cannot be converted to a sequence.");
        }
        const items = Array.from(pair as Iterable<unknown>);
        if (items.length !== 2) throw new TypeError("Failed to construct 'Headers': Invalid value");
        append(entry, items[0], items[1], "append");
      }
      return;
    }
    for (const key of Reflect.ownKeys(source)) {
      if (typeof key !== "string") continue;
      if (Reflect.getOwnPropertyDescriptor(source, key)?.enumerable) append(entry, key, source[key], "append");
    }
  }

  class Headers {
    constructor(init: unknown = undefined) {
      const entry: HeadersState = { list: [], immutable: false };
      fill(entry, init);
      states.set(this, entry);
    }

    append(name: unknown, value: unknown): void {
      requireArgs(arguments.length, 2, "'append' on 'Headers'");
      append(writable(this, "append"), name, value, "append");
    }

    delete(name: unknown): void {
      requireArgs(arguments.length, 1, "'delete' on 'Headers'");
      const key = headerName(name, "delete");
      const entry = writable(this, "delete");
      entry.list = entry.list.filter(([item]) => item !== key);
    }

    get(name: unknown): string | null {
      requireArgs(arguments.length, 1, "'get' on 'Headers'");
      const key = headerName(name, "get");
      const values = state(this).list.filter(([item]) => item === key).map(([, value]) => value);
      return values.length ? values.join(", ") : null;
    }

    getSetCookie(): string[] {
      return state(this).list.filter(([item]) => item === "set-cookie").map(([, value]) => value);
    }

    has(name: unknown): boolean {
      requireArgs(arguments.length, 1, "'has' on 'Headers'");
      const key = headerName(name, "has");
      return state(this).list.some(([item]) => item === key);
    }

    set(name: unknown, value: unknown): void {
      requireArgs(arguments.length, 2, "'set' on 'Headers'");
      const key = headerName(name, "set");
      const text = headerValue(value, "set");
      const entry = writable(this, "set");
      const first = entry.list.findIndex(([item]) => item === key);
      if (first < 0) entry.list.push([key, text]);
      else entry.list = entry.list.filter(([item], index) => index <= first || item !== key).map((pair, index) => (index === first ? [key, text] : pair));
    }

    forEach(callback: unknown, thisArg?: unknown): void {
      requireArgs(arguments.length, 1, "'forEach' on 'Headers'");
      if (typeof callback !== "function") throw new TypeError("Failed to execute 'forEach' on 'Headers': The callback provided as parameter 1 is not a function.");
      const entry = state(this);
      for (let index = 0; ; index += 1) {
        const pairs = sortAndCombine(entry.list);
        if (index >= pairs.length) break;
        callback.call(thisArg, pairs[index][1], pairs[index][0], this);
      }
    }

    keys(): IterableIterator<string> {
      const entry = state(this);
      return makeIterator("Headers Iterator", (index) => {
        const pairs = sortAndCombine(entry.list);
        return index < pairs.length ? { value: pairs[index][0] } : undefined;
      });
    }

    values(): IterableIterator<string> {
      const entry = state(this);
      return makeIterator("Headers Iterator", (index) => {
        const pairs = sortAndCombine(entry.list);
        return index < pairs.length ? { value: pairs[index][1] } : undefined;
      });
    }

    entries(): IterableIterator<Pair> {
      const entry = state(this);
      return makeIterator("Headers Iterator", (index) => {
        const pairs = sortAndCombine(entry.list);
        return index < pairs.length ? { value: pairs[index] } : undefined;
      });
    }
  }
  Object.defineProperty(Headers.prototype, Symbol.iterator, { value: Headers.prototype.entries, writable: true, configurable: true });
  brand(Headers, "Headers");

  return {
    Headers,
    /** Headers as a response carries them: read-only to scripts. */
    immutable(pairs: Pair[]): object {
      const headers = new Headers(pairs);
      state(headers).immutable = true;
      return headers;
    },
    list: (headers: object): Pair[] => state(headers).list.map(([name, value]) => [name, value]),
  };
}
