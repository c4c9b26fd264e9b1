// URLSearchParams: the list lives here; parsing and serializing are the
// worker's, so both match the browser byte for byte.
import type { RealmHost } from "../realmHost";
import { brand, callHost, fromText, illegalInvocation, makeIterator, requireArgs, toText, usv } from "./marshal";

type Pair = [string, string];
type ParamsState = { list: Pair[]; update: ((serialized: string) => void) | null };

export interface ParamsInternals {
  URLSearchParams: new (init?: unknown) => object;
  /** A params object whose changes are written back through `update` (a URL's searchParams). */
  linked(query: string, update: (serialized: string) => void): object;
  /** Replaces the list after the owning URL's query changed. */
  reset(params: object, query: string): void;
  isParams(value: unknown): boolean;
  serialize(params: object): string;
}

export function createSearchParams(host: RealmHost): ParamsInternals {
  const states = new WeakMap<object, ParamsState>();
  const parse = (query: string): Pair[] => fromText(callHost(host, "g_params_parse", toText(query)));
  const serializeList = (list: Pair[]): string => fromText(callHost(host, "g_params_serialize", toText(list)));

  const state = (self: unknown): ParamsState => states.get(self as object) ?? illegalInvocation();
  const changed = (entry: ParamsState) => {
    if (entry.update) entry.update(serializeList(entry.list));
  };

  function listFrom(init: unknown): Pair[] {
    if (init === undefined) return [];
    if (init === null || (typeof init !== "object" && typeof init !== "function")) {
      const text = usv(init);
      return parse(text.startsWith("?") ? text.slice(1) : text);
    }
    const source = init as Record<string | symbol, unknown>;
    const iterate = source[Symbol.iterator];
    if (iterate !== undefined && iterate !== null) {
      if (typeof iterate !== "function") throw new TypeError("Failed to construct 'URLSearchParams': The object must have a callable @@iterator property.");
      const list: Pair[] = [];
      for (const pair of source as unknown as Iterable<unknown>) {
        if (pair === null || (typeof pair !== "object" && typeof pair !== "function")) {
          throw new TypeError("Failed to construct 'URLSearchParams': The provided value cannot be converted to a sequence.");
        }
        const items = Array.from(pair as Iterable<unknown>);
        if (items.length !== 2) throw new TypeError("Failed to construct 'URLSearchParams': Sequence initializer must only contain pair elements");
        list.push([usv(items[0]), usv(items[1])]);
      }
      return list;
    }
    const list: Pair[] = [];
    for (const key of Reflect.ownKeys(source)) {
      if (typeof key !== "string") continue;
      const descriptor = Reflect.getOwnPropertyDescriptor(source, key);
      if (descriptor?.enumerable) list.push([usv(key), usv(source[key])]);
    }
    return list;
  }

  class URLSearchParams {
    constructor(init: unknown = undefined) {
      states.set(this, { list: listFrom(init), update: null });
    }

    get size(): number {
      return state(this).list.length;
    }

    append(name: unknown, value: unknown): void {
      requireArgs(arguments.length, 2, "'append' on 'URLSearchParams'");
      const entry = state(this);
      entry.list.push([usv(name), usv(value)]);
      changed(entry);
    }

    delete(name: unknown, value?: unknown): void {
      requireArgs(arguments.length, 1, "'delete' on 'URLSearchParams'");
      const entry = state(this);
      const key = usv(name);
      const only = value === undefined ? undefined : usv(value);
      entry.list = entry.list.filter(([k, v]) => k !== key || (only !== undefined && v !== only));
      changed(entry);
    }

    get(name: unknown): string | null {
      requireArgs(arguments.length, 1, "'get' on 'URLSearchParams'");
      const key = usv(name);
      const found = state(this).list.find(([k]) => k === key);
      return found ? found[1] : null;
    }

    getAll(name: unknown): string[] {
      requireArgs(arguments.length, 1, "'getAll' on 'URLSearchParams'");
      const key = usv(name);
      return state(this).list.filter(([k]) => k === key).map(([, v]) => v);
    }

    has(name: unknown, value?: unknown): boolean {
      requireArgs(arguments.length, 1, "'has' on 'URLSearchParams'");
      const key = usv(name);
      const only = value === undefined ? undefined : usv(value);
      return state(this).list.some(([k, v]) => k === key && (only === undefined || v === only));
    }

    set(name: unknown, value: unknown): void {
      requireArgs(arguments.length, 2, "'set' on 'URLSearchParams'");
      const entry = state(this);
      const key = usv(name);
      const text = usv(value);
      const first = entry.list.findIndex(([k]) => k === key);
      if (first < 0) entry.list.push([key, text]);
      else entry.list = entry.list.filter(([k], index) => index <= first || k !== key).map((pair, index) => (index === first ? [key, text] : pair));
      changed(entry);
    }

    sort(): void {
      const entry = state(this);
      // Stable, by UTF-16 code units: exactly what the string comparison does.
      entry.list = entry.list
        .map((pair, index) => ({ pair, index }))
        .sort((a, b) => (a.pair[0] < b.pair[0] ? -1 : a.pair[0] > b.pair[0] ? 1 : a.index - b.index))
        .map(({ pair }) => pair);
      changed(entry);
    }

    forEach(callback: unknown, thisArg?: unknown): void {
      requireArgs(arguments.length, 1, "'forEach' on 'URLSearchParams'");
      if (typeof callback !== "function") throw new TypeError("Failed to execute 'forEach' on 'URLSearchParams': The callback provided as parameter 1 is not a function.");
      const entry = state(this);
      for (let index = 0; index < entry.list.length; index += 1) {
        const [key, value] = entry.list[index];
        callback.call(thisArg, value, key, this);
      }
    }

    keys(): IterableIterator<string> {
      const entry = state(this);
      return makeIterator("URLSearchParams Iterator", (index) => (index < entry.list.length ? { value: entry.list[index][0] } : undefined));
    }

    values(): IterableIterator<string> {
      const entry = state(this);
      return makeIterator("URLSearchParams Iterator", (index) => (index < entry.list.length ? { value: entry.list[index][1] } : undefined));
    }

    entries(): IterableIterator<Pair> {
      const entry = state(this);
      return makeIterator("URLSearchParams Iterator", (index) => (index < entry.list.length ? { value: [entry.list[index][0], entry.list[index][1]] as Pair } : undefined));
    }

    toString(): string {
      return serializeList(state(this).list);
    }
  }
  Object.defineProperty(URLSearchParams.prototype, Symbol.iterator, {
    value: URLSearchParams.prototype.entries,
    writable: true,
    configurable: true,
  });
  brand(URLSearchParams, "URLSearchParams");

  return {
    URLSearchParams,
    linked(query, update) {
      const params = new URLSearchParams(query);
      state(params).update = update;
      return params;
    },
    reset(params, query) {
      state(params).list = query === "" ? [] : parse(query.startsWith("?") ? query.slice(1) : query);
    },
    isParams: (value) => states.has(value as object),
    serialize: (params) => serializeList(state(params).list),
  };
}
