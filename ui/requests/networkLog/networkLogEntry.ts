import { newId } from "../../foundation/model";

/** One HTTP request sent since the page was loaded. */
export interface NetworkLogEntry {
  id: string;
  method: string;
  statusCode: number | null;
  url: string;
  domain: string;
  path: string;
  startedAt: number;
  durationMs: number | null;
  sizeBytes: number | null;
  tabId?: string;
  error?: string;
}

export interface NetworkLogInput {
  url: string;
  method?: string;
  statusCode?: number | null;
  durationMs?: number | null;
  sizeBytes?: number | null;
  startedAt?: number | null;
  tabId?: string;
  error?: string;
}

const HAS_SCHEME = /^[a-z][a-z0-9+.-]*:\/\//i;

/** Host with port, and path with query and fragment, of a URL as the user typed it (scheme optional). */
export function splitDomainPath(url: string): { domain: string; path: string } {
  const text = url.trim();
  if (text === "") return { domain: "", path: "/" };
  const withScheme = HAS_SCHEME.test(text) ? text : `https://${text}`;
  try {
    const parsed = new URL(withScheme);
    return { domain: parsed.host, path: `${parsed.pathname || "/"}${parsed.search}${parsed.hash}` };
  } catch {
    const rest = text.replace(HAS_SCHEME, "");
    const slash = rest.indexOf("/");
    return slash < 0 ? { domain: rest, path: "/" } : { domain: rest.slice(0, slash), path: rest.slice(slash) };
  }
}

export function createNetworkLogEntry(input: NetworkLogInput, now: number = Date.now()): NetworkLogEntry {
  const { domain, path } = splitDomainPath(input.url ?? "");
  const durationMs = typeof input.durationMs === "number" ? input.durationMs : null;
  // A runner entry comes without a start time: it started a duration before now.
  const startedAt = typeof input.startedAt === "number" ? input.startedAt : durationMs !== null ? now - durationMs : now;
  const entry: NetworkLogEntry = {
    id: newId(),
    method: input.method ? input.method : "GET",
    statusCode: typeof input.statusCode === "number" ? input.statusCode : null,
    url: input.url,
    domain,
    path,
    startedAt,
    durationMs,
    sizeBytes: typeof input.sizeBytes === "number" ? input.sizeBytes : null,
  };
  if (input.tabId !== undefined) entry.tabId = input.tabId;
  if (input.error !== undefined) entry.error = input.error;
  return entry;
}
