import { Buffer } from "buffer";
import { bytesToBase64, gitHttpRequest } from "../../foundation/host";
import { failureText } from "./formatGitError";

// The git library's HTTP client: each exchange is one host `git_http_request`,
// bodies whole and base64-encoded (a long answer is decoded off the page's
// thread). Nothing is added, judged, retried or kept.

export const GIT_HTTP_TIMEOUT_MS = 180_000;

export interface GitHttpRequest {
  url: string;
  method?: string;
  headers?: Record<string, string>;
  body?: Uint8Array | Iterable<Uint8Array> | AsyncIterable<Uint8Array>;
  onProgress?: unknown;
  signal?: unknown;
}

export interface GitHttpResponse {
  url: string;
  method: string;
  statusCode: number;
  statusMessage: string;
  headers: Record<string, string>;
  body: AsyncIterableIterator<Uint8Array>;
}

async function collectBody(body: GitHttpRequest["body"]): Promise<Uint8Array | undefined> {
  if (body === undefined || body === null) return undefined;
  if (body instanceof Uint8Array) return body;
  const chunks: Uint8Array[] = [];
  for await (const chunk of body as AsyncIterable<Uint8Array>) chunks.push(chunk);
  return Buffer.concat(chunks);
}

/** A body that yields all its bytes on the first read and is done on every later one. */
function singleChunk(bytes: Uint8Array): AsyncIterableIterator<Uint8Array> {
  let done = false;
  const iterator: AsyncIterableIterator<Uint8Array> = {
    next: async () => {
      if (done) return { done: true, value: undefined };
      done = true;
      return { done: false, value: bytes };
    },
    return: async () => {
      done = true;
      return { done: true, value: undefined };
    },
    [Symbol.asyncIterator]: () => iterator,
  };
  return iterator;
}

export const hostGitHttp = {
  async request(request: GitHttpRequest): Promise<GitHttpResponse> {
    const body = await collectBody(request.body);
    const answer = await gitHttpRequest({
      url: request.url,
      method: request.method ?? "GET",
      headers: request.headers ?? {},
      body_base64: body === undefined ? null : bytesToBase64(body),
      timeout_ms: GIT_HTTP_TIMEOUT_MS,
    }).catch((reason: unknown) => {
      // The host rejects with a text; the library annotates what it catches, which a string cannot hold.
      throw reason instanceof Error ? reason : new Error(failureText(reason));
    });
    return {
      url: answer.url,
      method: answer.method,
      statusCode: answer.status_code,
      statusMessage: answer.status_message,
      headers: answer.headers,
      body: singleChunk(answer.body),
    };
  },
};
