// What a request put on the wire, in a form two clients can be compared in:
// method, path and query decoded, the headers the request itself chose, and
// the body (a form's fields, a multipart body's parts).
import type { Echo } from "../support/loopback.mjs";

export interface Wire {
  method: string;
  path: string;
  query: Array<[string, string]>;
  headers: Array<[string, string]>;
  body: string;
}

// What each client adds on its own: the connection, its name and the defaults of its transport.
const CLIENT_HEADERS = new Set(["host", "connection", "content-length", "transfer-encoding", "accept-encoding", "cache-control", "postman-token", "expect"]);

function decode(text: string): string {
  return text.replace(/(?:%[0-9A-Fa-f]{2})+/g, (run) => {
    try {
      return decodeURIComponent(run);
    } catch {
      return run;
    }
  });
}

function multipartParts(body: string, type: string): string {
  const boundary = /boundary=("?)([^";]+)\1/.exec(type)?.[2];
  if (!boundary) return body;
  const parts = body
    .split(`--${boundary}`)
    .slice(1)
    .filter((part) => !part.startsWith("--"))
    .map((part) => {
      const [head, ...rest] = part.replace(/^\r\n/, "").split("\r\n\r\n");
      const name = /name="([^"]*)"/.exec(head)?.[1] ?? "";
      return `${name}=${rest.join("\r\n\r\n").replace(/\r\n$/, "")}`;
    });
  return `multipart:${JSON.stringify(parts)}`;
}

function bodyOf(echo: Echo): string {
  const type = String(echo.headers["content-type"] ?? "").toLowerCase();
  if (type.startsWith("multipart/form-data")) return multipartParts(echo.body, String(echo.headers["content-type"]));
  if (type.startsWith("application/x-www-form-urlencoded")) {
    return `form:${JSON.stringify(echo.body.split("&").filter((piece) => piece !== "").map((piece) => decode(piece.replace(/\+/g, " "))))}`;
  }
  return echo.body;
}

// The clock a script reads differs between two runs: ISO times and epoch
// milliseconds of this century are compared as "<time>".
const TIMES = /\b\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d+)?(?:Z|[+-]\d{2}:?\d{2})?|\b1[6-9]\d{11}\b/g;
const untimed = (text: string) => text.replace(TIMES, "<time>");

export function wireOf(echo: Echo): Wire {
  const wire = wireAsSent(echo);
  return {
    method: wire.method,
    path: untimed(wire.path),
    query: wire.query.map(([key, value]) => [key, untimed(value)]),
    headers: wire.headers.map(([name, value]) => [name, untimed(value)]),
    body: untimed(wire.body),
  };
}

function wireAsSent(echo: Echo): Wire {
  const url = new URL(echo.url, "http://loopback");
  const query: Array<[string, string]> = [];
  for (const piece of url.search.slice(1).split("&")) {
    if (piece === "") continue;
    const cut = piece.indexOf("=");
    query.push(cut < 0 ? [decode(piece), ""] : [decode(piece.slice(0, cut)), decode(piece.slice(cut + 1))]);
  }
  const headers: Array<[string, string]> = [];
  for (const [name, value] of Object.entries(echo.headers)) {
    if (CLIENT_HEADERS.has(name) || value === undefined) continue;
    const text = Array.isArray(value) ? value.join(", ") : value;
    if (name === "accept" && text === "*/*") continue;
    if (name === "user-agent" && /^PostmanRuntime\//.test(text)) continue;
    // A multipart type differs in its boundary alone.
    headers.push([name, name === "content-type" ? text.replace(/;\s*boundary=.*$/i, "").toLowerCase() : text]);
  }
  headers.sort(([a], [b]) => a.localeCompare(b));
  return { method: echo.method.toUpperCase(), path: decode(url.pathname), query, headers, body: bodyOf(echo) };
}

export const wireText = (wire: Wire) => JSON.stringify(wire);

/**
 * How many requests of two runs put the same thing on the wire, out of the
 * larger run, whatever their order: the runner takes a folder's own requests
 * before its subfolders and an export writes folders first, where newman
 * keeps the file's order. Gives one request of each side left without a match.
 */
export function agreement(expected: readonly Wire[], actual: readonly Wire[]): { same: number; total: number; unmatched?: { expected?: Wire; actual?: Wire } } {
  const pool = new Map<string, number>();
  for (const wire of actual) pool.set(wireText(wire), (pool.get(wireText(wire)) ?? 0) + 1);
  let same = 0;
  let missing: Wire | undefined;
  for (const wire of expected) {
    const left = pool.get(wireText(wire)) ?? 0;
    if (left > 0) {
      pool.set(wireText(wire), left - 1);
      same += 1;
    } else missing ??= wire;
  }
  const extra = actual.find((wire) => (pool.get(wireText(wire)) ?? 0) > 0);
  const total = Math.max(expected.length, actual.length);
  return same === total ? { same, total } : { same, total, unmatched: { expected: missing, actual: extra } };
}
