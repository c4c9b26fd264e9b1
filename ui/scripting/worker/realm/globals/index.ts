// The web globals scripts may use, made inside the realm over the worker's
// own implementations.
import type { RealmHost } from "../realmHost";
import { createAbort } from "./abort";
import { createCrypto } from "./crypto";
import { DOMException } from "./domException";
import { createFetch } from "./fetch";
import { createHeaders } from "./headers";
import { defineGlobal } from "./marshal";
import { createSearchParams } from "./searchParams";
import { createTextCodecs } from "./textCodecs";
import { createTimers } from "./timers";
import { createUrl } from "./url";

export function installGlobals(host: RealmHost, target: object): { fireTimer(id: number): void } {
  const timers = createTimers(host, target);
  const params = createSearchParams(host);
  const URL = createUrl(host, params);
  const { TextEncoder, TextDecoder, decodeUtf8 } = createTextCodecs(host);
  const { crypto } = createCrypto(host);
  const abort = createAbort(timers);
  const headers = createHeaders();
  const { fetch, Response } = createFetch(host, { URL, params, headers, abort, decodeUtf8 });

  const globals: Record<string, unknown> = {
    URL,
    URLSearchParams: params.URLSearchParams,
    TextEncoder,
    TextDecoder,
    crypto,
    DOMException,
    AbortController: abort.AbortController,
    AbortSignal: abort.AbortSignal,
    Headers: headers.Headers,
    Response,
    fetch,
    setTimeout: timers.setTimeout,
    clearTimeout: timers.clearTimeout,
  };
  for (const [name, value] of Object.entries(globals)) defineGlobal(target, name, value);
  return { fireTimer: timers.fireTimer };
}
