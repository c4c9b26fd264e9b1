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

export function wireOf(echo: Echo): Wire {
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

/** How many positions of two request sequences put the same request on the wire, out of the longer one. */
export function agreement(expected: readonly Wire[], actual: readonly Wire[]): { same: number; total: number; first?: { index: number; expected?: Wire; actual?: Wire } } {
  const total = Math.max(expected.length, actual.length);
  let same = 0;
  let first: { index: number; expected?: Wire; actual?: Wire } | undefined;
  for (let index = 0; index < total; index += 1) {
    const a = expected[index];
    const b = actual[index];
    if (a && b && wireText(a) === wireText(b)) same += 1;
    else first ??= { index, expected: a, actual: b };
  }
  return { same, total, first };
}
