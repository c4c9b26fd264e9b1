import { invoke, isDesktopHost } from "./core";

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

/** Sends one HTTP request through the host; network failures come back as a record with status 0. */
export function executeRequest(payload: HttpRequestPayload): Promise<HttpResponsePayload> {
  return invoke<HttpResponsePayload>("execute_request", { payload });
}

/** One exchange of git's smart-HTTP protocol; failures reject with the host's text. */
export function gitHttpRequest(payload: GitHttpRequestPayload): Promise<GitHttpResponsePayload> {
  return invoke<GitHttpResponsePayload>("git_http_request", { payload });
}

export function getSystemStats(): Promise<SystemStats> {
  return invoke<SystemStats>("get_system_stats");
}

/** Opens or closes this window's developer tools; the answer is whether they are now open. Does nothing outside the host. */
export async function toggleDevtools(): Promise<boolean | null> {
  if (!isDesktopHost()) return null;
  return invoke<boolean>("toggle_devtools");
}
