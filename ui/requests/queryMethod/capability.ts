import type { HttpResponsePayload } from "../../foundation/host";

export type QuerySupportStatus = "supported" | "rejected" | "not_advertised" | "unknown";

/** What a server is known to do with the QUERY method. */
export interface QueryCapability {
  host: string;
  status: QuerySupportStatus;
  allowedMethods: string[];
  acceptQueryMediaTypes: string[];
  updatedAt: number;
  lastStatusCode: number;
}

export const QUERY_CAPABILITIES_KEY = "korvane.query-capabilities";

/** Hosts beyond this many, least recently answered first, are dropped so the map cannot grow without end. */
export const QUERY_CAPABILITIES_LIMIT = 500;

type ResponseFacts = Pick<HttpResponsePayload, "status" | "headers" | "error">;

/** Lower-case host name, with the port when it is not the scheme's default; null without one. */
export function capabilityHost(url: string): string | null {
  try {
    // URL.host already lower-cases the name and drops a default port.
    const host = new URL(url).host;
    return host === "" ? null : host.toLowerCase();
  } catch {
    return null;
  }
}

function headerValue(headers: Record<string, string> | null | undefined, name: string): string | undefined {
  if (!headers || typeof headers !== "object") return undefined;
  const key = Object.keys(headers).find((candidate) => candidate.toLowerCase() === name);
  return key === undefined ? undefined : String(headers[key]);
}

const listOf = (value: string | undefined): string[] =>
  value === undefined
    ? []
    : value
        .split(",")
        .map((item) => item.trim())
        .filter((item) => item !== "");

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** The stored map; absent, unreadable or not a JSON object, it reads as empty. */
export function readQueryCapabilities(): Record<string, QueryCapability> {
  try {
    const text = globalThis.localStorage?.getItem(QUERY_CAPABILITIES_KEY);
    if (!text) return {};
    const parsed: unknown = JSON.parse(text);
    if (!isRecord(parsed)) return {};
    const map: Record<string, QueryCapability> = {};
    for (const [host, entry] of Object.entries(parsed)) {
      if (isRecord(entry)) Object.defineProperty(map, host, { value: entry, enumerable: true, writable: true, configurable: true });
    }
    return map;
  } catch {
    return {};
  }
}

const recency = (entry: QueryCapability): number => (typeof entry.updatedAt === "number" && Number.isFinite(entry.updatedAt) ? entry.updatedAt : 0);

function writeQueryCapabilities(map: Record<string, QueryCapability>): void {
  let entries = Object.entries(map);
  if (entries.length > QUERY_CAPABILITIES_LIMIT) {
    entries = entries.sort(([, a], [, b]) => recency(b) - recency(a)).slice(0, QUERY_CAPABILITIES_LIMIT);
  }
  try {
    globalThis.localStorage?.setItem(QUERY_CAPABILITIES_KEY, JSON.stringify(Object.fromEntries(entries)));
  } catch {
    // A full or blocked storage only costs the cache.
  }
}

function capabilityStatus(method: string, response: ResponseFacts, allowed: string[], acceptQuery: string[]): QuerySupportStatus {
  const isQuery = method.toUpperCase() === "QUERY";
  const status = typeof response.status === "number" ? response.status : 0;
  if (allowed.includes("QUERY") || acceptQuery.length > 0) return "supported";
  if (isQuery && (status === 405 || status === 501)) return "rejected";
  if (isQuery && status > 0 && !response.error && status < 400) return "supported";
  if (allowed.length > 0) return "not_advertised";
  return "unknown";
}

/** Derives the server's QUERY capability from a response and keeps it in the cache. */
export function recordQuerySupport(url: string, response: ResponseFacts, method: string, now: number = Date.now()): QueryCapability | null {
  const host = capabilityHost(url);
  if (host === null) return null;
  const allowedMethods = listOf(headerValue(response.headers, "allow")).map((item) => item.toUpperCase());
  const acceptQueryMediaTypes = listOf(headerValue(response.headers, "accept-query"));
  const record: QueryCapability = {
    host,
    status: capabilityStatus(method ?? "", response, allowedMethods, acceptQueryMediaTypes),
    allowedMethods,
    acceptQueryMediaTypes,
    updatedAt: now,
    lastStatusCode: typeof response.status === "number" ? response.status : 0,
  };
  const map = readQueryCapabilities();
  Object.defineProperty(map, host, { value: record, enumerable: true, writable: true, configurable: true });
  writeQueryCapabilities(map);
  return record;
}

export function querySupportLabel(status: QuerySupportStatus | string | null | undefined): string {
  switch (status) {
    case "supported":
      return "Server supports QUERY";
    case "rejected":
      return "Server rejected QUERY";
    case "not_advertised":
      return "QUERY not advertised";
    default:
      return "QUERY support unknown";
  }
}

const isRejectedStatus = (response: Pick<ResponseFacts, "status"> | null | undefined) => response?.status === 405 || response?.status === 501;

export function isQueryMethodRejected(method: string, response: Pick<ResponseFacts, "status" | "error"> | null | undefined): boolean {
  if ((method ?? "").toUpperCase() !== "QUERY" || !response) return false;
  if (isRejectedStatus(response)) return true;
  const error = (response.error ?? "").toLowerCase();
  return error.includes("method") || error.includes("not allowed") || error.includes("not implemented");
}

export function effectiveQuerySupportStatus(
  method: string,
  response: Pick<ResponseFacts, "status"> | null | undefined,
  capability: QueryCapability | null | undefined,
): QuerySupportStatus {
  if (capability && capability.status !== "unknown") return capability.status;
  if ((method ?? "").toUpperCase() === "QUERY" && isRejectedStatus(response)) return "rejected";
  return capability ? capability.status : "unknown";
}
