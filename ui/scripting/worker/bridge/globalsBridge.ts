// The worker's side of a realm's web globals: the `g_*` host functions that
// do the real work with the worker's own URL, codecs, crypto, timers and
// fetch. Strings arrive and leave as JSON text (the realm boundary cannot
// carry NUL or lone surrogates); byte buffers cross as they are. What a realm
// can make the worker hold is bounded, and all of it goes at dispose().
import type { HostFunctions, HostValue } from "../engine/realm";

export const MAX_TIMERS = 1_000;
export const MAX_KEYS = 1_000;
export const MAX_FETCHES_IN_FLIGHT = 100;
export const MAX_BODIES = 1_000;
/**
 * The bytes of response bodies the worker may hold for one script: held
 * outside the realm, they would otherwise escape its memory limit. A body
 * past it cannot be used in the realm anyway, whose whole heap is 256 MB.
 */
export const BODY_BYTES_BUDGET = 64 * 1024 * 1024;
export const bodyBudgetText = (bytes: number) => `A script may hold at most ${bytes / (1024 * 1024)} MB of response bodies`;
export const MAX_DECODER_STREAMS = 1_000;

/** A DOMException crosses as a plain Error; the realm reads this prefix off its name to rebuild it. */
const DOM_EXCEPTION_PREFIX = "DOMException.";
const LONGEST_TIMER = 2_147_483_647;

const URL_PARTS = ["href", "origin", "protocol", "username", "password", "host", "hostname", "port", "pathname", "search", "hash"] as const;
const URL_SETTERS = new Set(["href", "protocol", "username", "password", "host", "hostname", "port", "pathname", "search", "hash"]);
const SUBTLE_OPERATIONS = new Set(["digest", "importKey", "exportKey", "sign", "verify", "encrypt", "decrypt", "generateKey", "deriveBits", "deriveKey"]);
const TYPED_ARRAYS: Record<string, new (length: number) => ArrayBufferView> = {
  Int8Array,
  Uint8Array,
  Uint8ClampedArray,
  Int16Array,
  Uint16Array,
  Int32Array,
  Uint32Array,
  BigInt64Array,
  BigUint64Array,
  Float32Array,
  Float64Array,
};

type FetchEntry = { controller: AbortController; bodies: number };
/**
 * One response's body, read once for it and all its clones: each clone is
 * another id over the same bytes, not another copy (a stream's tee would
 * keep a copy of everything read for every clone not yet read).
 */
type BodySource = { response: Response; fetch: FetchEntry; bytes: Promise<ArrayBuffer> | null; held: number; ids: number };
type Body = { source: BodySource };

function toHostError(error: unknown): unknown {
  if (typeof DOMException === "function" && error instanceof DOMException) {
    const marked = new Error(error.message);
    marked.name = DOM_EXCEPTION_PREFIX + error.name;
    return marked;
  }
  return error;
}

/** Every host function rethrows DOMExceptions, sync or async, in the form the realm rebuilds. */
function guarded(functions: HostFunctions): HostFunctions {
  const out: HostFunctions = {};
  for (const [name, fn] of Object.entries(functions)) {
    out[name] = (...args) => {
      try {
        const value = fn(...args);
        return value instanceof Promise
          ? value.catch((error: unknown) => {
              throw toHostError(error);
            })
          : value;
      } catch (error) {
        throw toHostError(error);
      }
    };
  }
  return out;
}

const text = (value: HostValue): any => JSON.parse(String(value));

function urlParts(url: URL): string {
  const parts: Record<string, string> = {};
  for (const name of URL_PARTS) parts[name] = url[name];
  return JSON.stringify(parts);
}

function toHex(bytes: Uint8Array): string {
  let out = "";
  for (const byte of bytes) out += byte.toString(16).padStart(2, "0");
  return out;
}

/** A key's algorithm as JSON: its byte members (an RSA exponent) tagged as hex. */
function plainAlgorithm(value: unknown): unknown {
  if (value instanceof Uint8Array) return { $hex: toHex(value) };
  if (Array.isArray(value)) return value.map(plainAlgorithm);
  if (value === null || typeof value !== "object") return value;
  const out: Record<string, unknown> = {};
  for (const [name, item] of Object.entries(value)) out[name] = plainAlgorithm(item);
  return out;
}

export function createGlobalsBridge(
  events: { fireTimer(id: number): void },
  { bodyBytesBudget = BODY_BYTES_BUDGET }: { bodyBytesBudget?: number } = {},
): { functions: HostFunctions; dispose(): void } {
  // Taken now: the realm's requests go out through the worker's own fetch and nothing else.
  const workerFetch = globalThis.fetch.bind(globalThis);
  let disposed = false;
  let nextId = 1;
  const timers = new Map<number, ReturnType<typeof setTimeout>>();
  const keys = new Map<number, CryptoKey>();
  const streams = new Map<number, TextDecoder>();
  const oneShotDecoders = new Map<string, TextDecoder>();
  const fetches = new Map<number, FetchEntry>();
  const heads = new Map<number, Promise<string>>();
  const bodies = new Map<number, Body>();
  let inFlight = 0;
  // Bytes of bodies read and still held, against the budget.
  let heldBytes = 0;

  const alive = () => {
    if (disposed) throw new Error("The script has ended");
  };

  function releaseBody(id: number) {
    const body = bodies.get(id);
    if (!body) return;
    bodies.delete(id);
    const { source } = body;
    source.ids -= 1;
    if (source.ids === 0) {
      heldBytes -= source.held;
      source.held = 0;
    }
    source.fetch.bodies -= 1;
    if (source.fetch.bodies === 0) for (const [fetchId, entry] of fetches) if (entry === source.fetch) fetches.delete(fetchId);
  }

  /** The body's bytes, read to the end once for every id over it; past the budget the read fails and the request is dropped. */
  function readSource(source: BodySource): Promise<ArrayBuffer> {
    source.bytes ??= (async () => {
      const reader = source.response.body!.getReader();
      const chunks: Uint8Array[] = [];
      try {
        while (true) {
          const { done, value } = await reader.read();
          if (done) break;
          alive();
          if (heldBytes + value.byteLength > bodyBytesBudget) throw new RangeError(bodyBudgetText(bodyBytesBudget));
          heldBytes += value.byteLength;
          source.held += value.byteLength;
          chunks.push(value);
        }
      } catch (error) {
        heldBytes -= source.held;
        source.held = 0;
        source.fetch.controller.abort();
        void reader.cancel().catch(() => {});
        throw error;
      }
      const whole = new Uint8Array(source.held);
      let at = 0;
      for (const chunk of chunks) {
        whole.set(chunk, at);
        at += chunk.byteLength;
      }
      return whole.buffer;
    })();
    return source.bytes;
  }

  function storeKey(key: CryptoKey) {
    const id = nextId++;
    keys.set(id, key);
    return { id, type: key.type, extractable: key.extractable, algorithm: plainAlgorithm(key.algorithm), usages: key.usages };
  }

  /** Arguments from the realm: `$bytes` points at a buffer passed beside them, `$key` at a stored key. */
  function unpack(value: unknown, buffers: HostValue[]): unknown {
    if (Array.isArray(value)) return value.map((item) => unpack(item, buffers));
    if (value === null || typeof value !== "object") return value;
    const record = value as Record<string, unknown>;
    if (record.$undefined === true) return undefined;
    if (typeof record.$bytes === "number") {
      const buffer = buffers[record.$bytes] as ArrayBuffer;
      if (record.kind === "DataView") return new DataView(buffer);
      const View = TYPED_ARRAYS[String(record.kind)] as unknown as (new (buffer: ArrayBuffer) => ArrayBufferView) | undefined;
      return View ? new View(buffer) : buffer;
    }
    if (typeof record.$key === "number") {
      const key = keys.get(record.$key);
      if (!key) throw new Error("That crypto key is no longer held");
      return key;
    }
    const out: Record<string, unknown> = {};
    for (const [name, item] of Object.entries(record)) out[name] = unpack(item, buffers);
    return out;
  }

  function subtleResult(value: unknown): HostValue {
    if (value instanceof ArrayBuffer) return value;
    if (typeof value === "boolean") return JSON.stringify({ boolean: value });
    if (value instanceof CryptoKey) {
      if (keys.size >= MAX_KEYS) throw new Error(`A script may hold at most ${MAX_KEYS} crypto keys`);
      return JSON.stringify({ key: storeKey(value) });
    }
    const pair = value as CryptoKeyPair;
    if (pair && pair.publicKey instanceof CryptoKey && pair.privateKey instanceof CryptoKey) {
      if (keys.size + 2 > MAX_KEYS) throw new Error(`A script may hold at most ${MAX_KEYS} crypto keys`);
      return JSON.stringify({ pair: { publicKey: storeKey(pair.publicKey), privateKey: storeKey(pair.privateKey) } });
    }
    return JSON.stringify({ jwk: value });
  }

  function decoderFor(label: string, fatal: boolean, ignoreBOM: boolean): TextDecoder {
    const cacheKey = JSON.stringify([label, fatal, ignoreBOM]);
    let decoder = oneShotDecoders.get(cacheKey);
    if (!decoder) {
      decoder = new TextDecoder(label, { fatal, ignoreBOM });
      oneShotDecoders.set(cacheKey, decoder);
    }
    return decoder;
  }

  const functions: HostFunctions = {
    g_url_parse: (args) => {
      const [input, base] = text(args) as [string, string | null];
      return urlParts(base === null ? new URL(input) : new URL(input, base));
    },
    g_url_set: (args) => {
      const [href, name, value] = text(args) as [string, string, string];
      if (!URL_SETTERS.has(name)) throw new TypeError(`URL has no ${name} to set`);
      const url = new URL(href);
      (url as unknown as Record<string, string>)[name] = value;
      return urlParts(url);
    },
    g_params_parse: (query) => JSON.stringify([...new URLSearchParams(text(query) as string)]),
    g_params_serialize: (pairs) => JSON.stringify(new URLSearchParams(text(pairs) as [string, string][]).toString()),

    g_text_encode: (input) => {
      const bytes = new TextEncoder().encode(text(input) as string);
      return bytes.buffer.byteLength === bytes.byteLength ? bytes.buffer : bytes.slice().buffer;
    },
    g_text_decoder: (args) => {
      const [label, fatal, ignoreBOM] = text(args) as [string, boolean, boolean];
      return JSON.stringify(new TextDecoder(label, { fatal, ignoreBOM }).encoding);
    },
    g_text_decode: (args, bytes) => {
      alive();
      const [label, fatal, ignoreBOM, session, stream] = text(args) as [string, boolean, boolean, number | null, boolean];
      const input = bytes instanceof ArrayBuffer ? bytes : new ArrayBuffer(0);
      let decoder = session === null ? undefined : streams.get(session);
      if (session !== null && !decoder) throw new Error("That text decoder's stream is no longer held");
      let id = session;
      if (!decoder && stream) {
        if (streams.size >= MAX_DECODER_STREAMS) throw new Error(`A script may have at most ${MAX_DECODER_STREAMS} text decoders in the middle of a stream`);
        decoder = new TextDecoder(label, { fatal, ignoreBOM });
        id = nextId++;
        streams.set(id, decoder);
      }
      try {
        const decoded = (decoder ?? decoderFor(label, fatal, ignoreBOM)).decode(input, { stream });
        return JSON.stringify({ text: decoded, session: stream ? id : null });
      } finally {
        if (!stream && id !== null) streams.delete(id);
      }
    },

    g_random: (kind, length) => {
      const count = Number(length);
      const Kind = TYPED_ARRAYS[String(kind)];
      // The worker's own getRandomValues judges the call, so its errors are the browser's.
      const view: ArrayBufferView = Kind ? new Kind(count) : kind === "other" ? ({} as ArrayBufferView) : new DataView(new ArrayBuffer(count));
      crypto.getRandomValues(view as Uint8Array);
      return view.buffer as ArrayBuffer;
    },
    g_random_uuid: () => crypto.randomUUID(),
    g_subtle: (request, ...buffers) => {
      alive();
      const { operation, args } = text(request) as { operation: string; args: unknown[] };
      if (!SUBTLE_OPERATIONS.has(operation)) throw new TypeError(`crypto.subtle has no ${operation}`);
      let call: Promise<unknown>;
      try {
        const values = args.map((arg) => unpack(arg, buffers));
        call = (crypto.subtle as unknown as Record<string, (...values: unknown[]) => Promise<unknown>>)[operation](...values);
      } catch (error) {
        call = Promise.reject(error);
      }
      return call.then((value) => {
        alive();
        return subtleResult(value);
      });
    },

    g_timer_start: (delay) => {
      alive();
      if (timers.size >= MAX_TIMERS) throw new Error(`A script may have at most ${MAX_TIMERS} timers pending`);
      const id = nextId++;
      const wait = Math.min(Math.max(Number(delay) || 0, 0), LONGEST_TIMER);
      timers.set(
        id,
        setTimeout(() => {
          timers.delete(id);
          if (!disposed) events.fireTimer(id);
        }, wait),
      );
      return id;
    },
    g_timer_clear: (id) => {
      const key = Number(id);
      const timer = timers.get(key);
      if (timer === undefined) return undefined;
      clearTimeout(timer);
      timers.delete(key);
      return undefined;
    },

    g_fetch: (request, bytes) => {
      alive();
      if (inFlight >= MAX_FETCHES_IN_FLIGHT) throw new Error(`A script may have at most ${MAX_FETCHES_IN_FLIGHT} requests in flight`);
      if (bodies.size + inFlight >= MAX_BODIES) throw new Error(`A script may hold at most ${MAX_BODIES} unread response bodies`);
      const described = text(request) as Record<string, unknown> & { url: string; headers: [string, string][] };
      const controller = new AbortController();
      const init: RequestInit & Record<string, unknown> = { headers: described.headers, signal: controller.signal };
      for (const name of ["method", "redirect", "credentials", "mode", "cache"]) if (described[name] !== undefined) init[name] = described[name];
      if (typeof described.text === "string") init.body = described.text;
      else if (typeof described.form === "string") init.body = new URLSearchParams(described.form);
      else if (bytes instanceof ArrayBuffer) init.body = bytes;
      const id = nextId++;
      const entry: FetchEntry = { controller, bodies: 0 };
      fetches.set(id, entry);
      inFlight += 1;
      const head = (async () => {
        try {
          const response = await workerFetch(described.url, init);
          if (disposed) {
            controller.abort();
            throw new Error("The script has ended");
          }
          if (response.body !== null) {
            bodies.set(id, { source: { response, fetch: entry, bytes: null, held: 0, ids: 1 } });
            entry.bodies += 1;
          } else fetches.delete(id);
          return JSON.stringify({
            status: response.status,
            statusText: response.statusText,
            url: response.url,
            redirected: response.redirected,
            type: response.type,
            headers: [...response.headers],
            hasBody: response.body !== null,
          });
        } catch (error) {
          fetches.delete(id);
          throw error;
        } finally {
          inFlight -= 1;
        }
      })();
      // Nobody may ask for the head if the realm ends first.
      head.catch(() => {});
      heads.set(id, head);
      return id;
    },
    g_fetch_response: (id) => {
      const head = heads.get(Number(id));
      if (!head) throw new Error("No such request");
      heads.delete(Number(id));
      return head;
    },
    g_fetch_abort: (id) => {
      const key = Number(id);
      const entry = fetches.get(key) ?? bodies.get(key)?.source.fetch;
      if (!entry) return undefined;
      entry.controller.abort();
      for (const [bodyId, body] of bodies) if (body.source.fetch === entry) releaseBody(bodyId);
      for (const [fetchId, item] of fetches) if (item === entry) fetches.delete(fetchId);
      return undefined;
    },
    g_body_read: (id) => {
      alive();
      const key = Number(id);
      const body = bodies.get(key);
      if (!body) return Promise.reject(new TypeError("The response body is no longer held"));
      // The realm copies the bytes in as they are handed over, so every id may be handed the same buffer.
      return readSource(body.source).finally(() => releaseBody(key));
    },
    g_body_clone: (id) => {
      alive();
      const body = bodies.get(Number(id));
      if (!body) throw new TypeError("The response body is no longer held");
      if (bodies.size + inFlight >= MAX_BODIES) throw new Error(`A script may hold at most ${MAX_BODIES} unread response bodies`);
      const copy = nextId++;
      bodies.set(copy, { source: body.source });
      body.source.ids += 1;
      body.source.fetch.bodies += 1;
      return copy;
    },
  };

  return {
    functions: guarded(functions),
    dispose() {
      if (disposed) return;
      disposed = true;
      for (const timer of timers.values()) clearTimeout(timer);
      timers.clear();
      for (const entry of fetches.values()) entry.controller.abort();
      for (const body of bodies.values()) body.source.fetch.controller.abort();
      fetches.clear();
      heads.clear();
      bodies.clear();
      heldBytes = 0;
      keys.clear();
      streams.clear();
      oneShotDecoders.clear();
    },
  };
}
