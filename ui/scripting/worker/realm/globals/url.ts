// URL: each instance keeps the worker's parse of it; every getter reads that
// record and every setter asks the worker to apply the change, so parsing
// matches the browser's exactly.
import type { RealmHost } from "../realmHost";
import { brand, callHost, fromText, illegalInvocation, requireArgs, toText, usv } from "./marshal";
import type { ParamsInternals } from "./searchParams";

type Parts = {
  href: string;
  origin: string;
  protocol: string;
  username: string;
  password: string;
  host: string;
  hostname: string;
  port: string;
  pathname: string;
  search: string;
  hash: string;
};
type UrlState = { parts: Parts; params: object };

const SETTABLE = ["href", "protocol", "username", "password", "host", "hostname", "port", "pathname", "search", "hash"] as const;
const READ_ONLY = ["origin"] as const;

export function createUrl(host: RealmHost, params: ParamsInternals) {
  const states = new WeakMap<object, UrlState>();
  const parse = (input: string, base: string | null): Parts => fromText(callHost(host, "g_url_parse", toText([input, base])));
  const state = (self: unknown): UrlState => states.get(self as object) ?? illegalInvocation();

  function apply(entry: UrlState, name: string, value: string) {
    const before = entry.parts.search;
    entry.parts = fromText(callHost(host, "g_url_set", toText([entry.parts.href, name, value])));
    if (name !== "search" && entry.parts.search === before) return;
    params.reset(entry.params, entry.parts.search);
  }

  class URL {
    constructor(url: unknown, base?: unknown) {
      requireArgs(arguments.length, 1, "'URL'");
      const parts = parse(usv(url), base === undefined ? null : usv(base));
      const entry = { parts } as UrlState;
      // The query goes back in through the search setter, as URLSearchParams' update steps do.
      entry.params = params.linked(parts.search, (serialized) => {
        entry.parts = fromText(callHost(host, "g_url_set", toText([entry.parts.href, "search", serialized])));
      });
      states.set(this, entry);
    }

    static canParse(url: unknown, base?: unknown): boolean {
      requireArgs(arguments.length, 1, "'canParse' on 'URL'");
      const input = usv(url);
      const against = base === undefined ? null : usv(base);
      try {
        parse(input, against);
        return true;
      } catch {
        return false;
      }
    }

    get searchParams(): object {
      return state(this).params;
    }

    toString(): string {
      return state(this).parts.href;
    }

    toJSON(): string {
      return state(this).parts.href;
    }
  }

  for (const name of [...SETTABLE, ...READ_ONLY]) {
    const settable = (SETTABLE as readonly string[]).includes(name);
    Object.defineProperty(URL.prototype, name, {
      get(this: unknown) {
        return state(this).parts[name];
      },
      set: settable
        ? function (this: unknown, value: unknown) {
            apply(state(this), name, usv(value));
          }
        : undefined,
      enumerable: true,
      configurable: true,
    });
  }
  brand(URL, "URL");
  return URL;
}
