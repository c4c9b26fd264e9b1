// fetch and its Response. The request is made by the worker's own fetch; the
// body stays in the worker under the response's id until a script reads it.
import type { RealmHost } from "../realmHost";
import type { createAbort } from "./abort";
import type { createHeaders } from "./headers";
import { brand, callHost, callHostAsync, copyBytes, fromText, illegalInvocation, isBufferSource, toText, usv } from "./marshal";
import type { ParamsInternals } from "./searchParams";

type Head = {
  status: number;
  statusText: string;
  url: string;
  redirected: boolean;
  type: string;
  headers: [string, string][];
  hasBody: boolean;
};
type ResponseState = { id: number; head: Head; headers: object; used: boolean; signal: object | null };

type Dependencies = {
  URL: Function;
  params: ParamsInternals;
  headers: ReturnType<typeof createHeaders>;
  abort: ReturnType<typeof createAbort>;
  decodeUtf8(bytes: ArrayBuffer): string;
};

const CONSTRUCTING = Symbol("constructing");
const PASSED_THROUGH = ["redirect", "credentials", "mode", "cache"] as const;

export function createFetch(host: RealmHost, { URL, params, headers, abort, decodeUtf8 }: Dependencies) {
  const responses = new WeakMap<object, ResponseState>();
  const state = (self: unknown): ResponseState => responses.get(self as object) ?? illegalInvocation();

  /** Settles with `work`, or with the signal's reason as soon as it aborts. */
  function abortable<T>(work: Promise<T>, signal: object | null, fetchId: number): Promise<T> {
    if (!signal) return work;
    const target = signal as { aborted: boolean; reason: unknown };
    if (target.aborted) {
      callHost(host, "g_fetch_abort", fetchId);
      work.catch(() => {});
      return Promise.reject(target.reason);
    }
    return new Promise<T>((resolve, reject) => {
      const unhook = abort.onAbort(signal, () => {
        callHost(host, "g_fetch_abort", fetchId);
        reject(target.reason);
      });
      work.then(
        (value) => {
          unhook();
          resolve(value);
        },
        (error: unknown) => {
          unhook();
          reject(error);
        },
      );
    });
  }

  function consume(self: unknown, what: string): Promise<ArrayBuffer> {
    let entry: ResponseState;
    try {
      entry = state(self);
      if (entry.used) throw new TypeError(`Failed to execute '${what}' on 'Response': body stream already read`);
    } catch (error) {
      return Promise.reject(error);
    }
    entry.used = true;
    if (!entry.head.hasBody) return Promise.resolve(new ArrayBuffer(0));
    return abortable(callHostAsync(host, "g_body_read", entry.id) as Promise<ArrayBuffer>, entry.signal, entry.id);
  }

  class Response {
    constructor(token: unknown, id: number, head: Head, signal: object | null) {
      if (token !== CONSTRUCTING) throw new TypeError("Failed to construct 'Response': this realm makes responses only through fetch");
      responses.set(this, { id, head, headers: headers.immutable(head.headers), used: false, signal });
    }

    get status(): number {
      return state(this).head.status;
    }

    get statusText(): string {
      return state(this).head.statusText;
    }

    get ok(): boolean {
      const { status } = state(this).head;
      return status >= 200 && status <= 299;
    }

    get headers(): object {
      return state(this).headers;
    }

    get url(): string {
      return state(this).head.url;
    }

    get redirected(): boolean {
      return state(this).head.redirected;
    }

    get type(): string {
      return state(this).head.type;
    }

    get bodyUsed(): boolean {
      return state(this).used;
    }

    arrayBuffer(): Promise<ArrayBuffer> {
      return consume(this, "arrayBuffer");
    }

    bytes(): Promise<Uint8Array> {
      return consume(this, "bytes").then((buffer) => new Uint8Array(buffer));
    }

    text(): Promise<string> {
      return consume(this, "text").then(decodeUtf8);
    }

    json(): Promise<unknown> {
      return consume(this, "json").then((buffer) => JSON.parse(decodeUtf8(buffer)));
    }

    clone(): Response {
      const entry = state(this);
      if (entry.used) throw new TypeError("Failed to execute 'clone' on 'Response': Response body is already used");
      const id = entry.head.hasBody ? (callHost(host, "g_body_clone", entry.id) as number) : entry.id;
      return new Response(CONSTRUCTING, id, entry.head, entry.signal);
    }
  }
  brand(Response, "Response");

  /** The request as the worker's fetch takes it; the body, when bytes, crosses beside it. */
  function describe(input: unknown, init: unknown): { request: Record<string, unknown>; bytes: ArrayBuffer | undefined; signal: object | null } {
    let url: string;
    let inherited: Record<string, unknown> = {};
    if (input instanceof URL) url = String(input);
    else if (input !== null && typeof input === "object" && "url" in input) {
      inherited = input as Record<string, unknown>;
      url = usv(inherited.url);
    } else url = usv(input);
    if (init !== undefined && init !== null && typeof init !== "object") {
      throw new TypeError("Failed to execute 'fetch': The provided value is not of type 'RequestInit'.");
    }
    const options = (init ?? {}) as Record<string, unknown>;
    const option = (name: string) => (options[name] !== undefined ? options[name] : inherited[name]);

    const request: Record<string, unknown> = { url };
    const method = option("method");
    if (method !== undefined) request.method = String(method);
    const headerInit = option("headers");
    request.headers = headerInit === undefined ? [] : headers.list(headerInit instanceof headers.Headers ? headerInit : new headers.Headers(headerInit));
    for (const name of PASSED_THROUGH) {
      const value = option(name);
      if (value !== undefined) request[name] = String(value);
    }

    let bytes: ArrayBuffer | undefined;
    const body = options.body;
    if (body !== undefined && body !== null) {
      // Text and forms go as such, so the worker's fetch picks the content type as it always does.
      if (isBufferSource(body)) bytes = copyBytes(body);
      else if (params.isParams(body)) request.form = params.serialize(body as object);
      else request.text = usv(body);
    }

    const signal = option("signal");
    if (signal !== undefined && signal !== null && !abort.isSignal(signal)) {
      throw new TypeError("Failed to execute 'fetch': member signal is not of type AbortSignal.");
    }
    return { request, bytes, signal: (signal ?? null) as object | null };
  }

  function fetch(input: unknown, init: unknown = undefined): Promise<Response> {
    try {
      if (arguments.length < 1) throw new TypeError("Failed to execute 'fetch': 1 argument required, but only 0 present.");
      const { request, bytes, signal } = describe(input, init);
      if (signal && (signal as { aborted: boolean }).aborted) return Promise.reject((signal as { reason: unknown }).reason);
      const id = callHost(host, "g_fetch", toText(request), bytes) as number;
      const head = callHostAsync(host, "g_fetch_response", id).then((text) => fromText(text) as Head);
      return abortable(head, signal, id).then((received) => new Response(CONSTRUCTING, id, received, signal));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  return { fetch, Response };
}
