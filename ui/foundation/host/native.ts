import { base64ToBytes } from "./base64";
import { invoke, invokeUnread, isDesktopHost } from "./core";
import { readWireBytes } from "./wire";

// The host's own commands and their records, with the JSON keys the host
// reads and writes.

export interface KeyValue {
  key: string;
  value: string;
  enabled: boolean;
}

export interface FormDataPart {
  key: string;
  /** "file" makes a file part; any other text a text part. */
  type: string;
  value?: string | null;
  file_path?: string | null;
  enabled: boolean;
}

export interface HttpRequestPayload {
  method: string;
  url: string;
  headers: KeyValue[];
  body?: string | null;
  body_type: string;
  form_data?: FormDataPart[] | null;
  timeout_ms?: number | null;
  ignore_ssl: boolean;
  /** Query parameters whose values are secrets (an API key sent in the query); the host's log masks them. */
  secret_query_params?: string[];
}

export interface RequestTiming {
  total_ms: number;
  dns_ms: number | null;
  connect_ms: number | null;
  ttfb_ms: number | null;
}

export interface SetCookieEntry {
  url: string;
  value: string;
}

export interface HttpResponsePayload {
  status: number;
  status_text: string;
  headers: Record<string, string>;
  set_cookies: SetCookieEntry[];
  final_url: string | null;
  body: string;
  size_bytes: number;
  duration_ms: number;
  timing: RequestTiming;
  error: string | null;
  request_method: string | null;
}

export interface GitHttpRequestPayload {
  url: string;
  method?: string | null;
  headers?: Record<string, string> | null;
  body_base64?: string | null;
  timeout_ms?: number | null;
}

export interface GitHttpResponsePayload {
  url: string;
  method: string;
  status_code: number;
  status_message: string;
  headers: Record<string, string>;
  body_base64: string;
}

export interface SystemStats {
  cpuPercent: number | null;
  memoryMb: number | null;
  uptimeSecs: number;
  pid: number;
}

/** Reads the JSON text of a long answer, which the transport leaves unread (a worker, so the page's thread is spared). */
export type LongAnswerReader = (json: string | Blob) => Promise<unknown>;

/**
 * Sends one HTTP request through the host; network failures come back as a record with status 0.
 * Given a reader, a long answer is read by it from the text the transport received, so neither the
 * answer nor its body crosses the page's thread more than once.
 */
export async function executeRequest(payload: HttpRequestPayload, readLong?: LongAnswerReader): Promise<HttpResponsePayload> {
  if (!readLong) return invoke<HttpResponsePayload>("execute_request", { payload });
  const answer = await invokeUnread("execute_request", { payload });
  if ("value" in answer) return answer.value as HttpResponsePayload;
  return (await readLong(answer.json)) as HttpResponsePayload;
}

/** A git exchange's answer with its body decoded. */
export type GitHttpAnswer = Omit<GitHttpResponsePayload, "body_base64"> & { body: Uint8Array };

/**
 * One exchange of git's smart-HTTP protocol; failures reject with the host's text. A long answer (a pack)
 * is read and its body decoded by the wire worker, so neither its text nor its base64 crosses the page's thread.
 */
export async function gitHttpRequest(payload: GitHttpRequestPayload): Promise<GitHttpAnswer> {
  const answer = await invokeUnread("git_http_request", { payload });
  if ("value" in answer) {
    const { body_base64: text, ...rest } = answer.value as GitHttpResponsePayload;
    return { ...rest, body: text ? base64ToBytes(text) : new Uint8Array(0) };
  }
  const read = await readWireBytes(answer.json, "body_base64");
  if (!read.ok) throw "The host answered git_http_request with a reply of unknown shape";
  return { ...(read.value as Omit<GitHttpResponsePayload, "body_base64">), body: read.bytes };
}

export function getSystemStats(): Promise<SystemStats> {
  return invoke<SystemStats>("get_system_stats");
}

/** Opens or closes this window's developer tools; the answer is whether they are now open. Does nothing outside the host. */
export async function toggleDevtools(): Promise<boolean | null> {
  if (!isDesktopHost()) return null;
  return invoke<boolean>("toggle_devtools");
}
