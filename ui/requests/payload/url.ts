import { newId, type KeyValueEntry } from "../../foundation/model";

export interface UrlParts {
  base: string;
  query: string;
  hash: string;
}

/** The URL text cut at its first "#" and, before that, at its first "?". */
export function splitUrl(url: string): UrlParts {
  const hashAt = url.indexOf("#");
  const hash = hashAt >= 0 ? url.slice(hashAt) : "";
  const rest = hashAt >= 0 ? url.slice(0, hashAt) : url;
  const queryAt = rest.indexOf("?");
  if (queryAt < 0) return { base: rest, query: "", hash };
  return { base: rest.slice(0, queryAt), query: rest.slice(queryAt + 1), hash };
}

export type ParamEncoding = "standard" | "display";

export interface BuildUrlOptions {
  encode?: ParamEncoding;
}

// A lone surrogate has no UTF-8 form and would make encodeURIComponent throw;
// it goes out as U+FFFD, as a browser's own URL encoder does.
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

// An escape already written (%20, %2F) is the user's encoding and is kept;
// a "%" that starts none is encoded like any other character.
const WRITTEN_ESCAPE = /%[0-9A-Fa-f]{2}/g;

/**
 * Percent-encodes the UTF-8 bytes of everything but A–Z a–z 0–9 - _ . ! ~ * ' ( ),
 * keeping escapes the text already holds so a value is never encoded twice.
 */
export function encodeParamStandard(text: string): string {
  const clean = text.replace(LONE_SURROGATE, "\uFFFD");
  let encoded = "";
  let from = 0;
  for (const escape of clean.matchAll(WRITTEN_ESCAPE)) {
    encoded += encodeURIComponent(clean.slice(from, escape.index)) + escape[0];
    from = escape.index + escape[0].length;
  }
  return encoded + encodeURIComponent(clean.slice(from));
}

/** Encodes only what would break the query apart, so `{{name}}` stays readable in the URL bar. */
export function encodeParamDisplay(text: string): string {
  return text
    .replace(/%/g, "%25")
    .replace(/&/g, "%26")
    .replace(/#/g, "%23")
    .replace(/\+/g, "%2B")
    .replace(/=/g, "%3D")
    .replace(/\s/g, "%20");
}

/**
 * The URL with its own query replaced by the enabled rows that have a key.
 * A query typed into the URL is sent only through the rows derived from it.
 * Without any rows the URL goes as written: requests from imports, project
 * files and older databases may hold their query in the URL alone.
 */
export function buildUrlWithParams(url: string, params: readonly KeyValueEntry[], options: BuildUrlOptions = {}): string {
  if (params.length === 0) return url;
  const { base, hash } = splitUrl(url);
  const encode = options.encode === "display" ? encodeParamDisplay : encodeParamStandard;
  const pairs = params
    .filter((row) => row.enabled && typeof row.key === "string" && row.key !== "")
    .map((row) => `${encode(row.key)}=${encode(row.value ?? "")}`);
  return pairs.length === 0 ? base + hash : `${base}?${pairs.join("&")}${hash}`;
}

export function buildDisplayUrl(url: string, params: readonly KeyValueEntry[]): string {
  return buildUrlWithParams(url, params, { encode: "display" });
}

const isBlankRow = (row: KeyValueEntry): boolean => (row.key ?? "").trim() === "" && (row.value ?? "").trim() === "";

/**
 * The parameter rows after the user typed `url` into the URL bar: rows are
 * reused by name in order, so their ids and disabled flags survive the edit.
 */
export function syncParamsFromUrl(url: string, params: readonly KeyValueEntry[]): KeyValueEntry[] {
  const { query } = splitUrl(url);
  if (query.trim() === "") return params.filter(isBlankRow);
  const pool = [...params];
  const result: KeyValueEntry[] = [];
  for (const piece of query.split("&")) {
    if (piece === "") continue;
    const equalsAt = piece.indexOf("=");
    let key = (equalsAt >= 0 ? piece.slice(0, equalsAt) : piece).replace(/\+/g, " ");
    let value = (equalsAt >= 0 ? piece.slice(equalsAt + 1) : "").replace(/\+/g, " ");
    try {
      key = decodeURIComponent(key);
      value = decodeURIComponent(value);
    } catch {
      // Half-typed escapes such as "%2" stay as typed until they are complete.
    }
    const index = pool.findIndex((row) => row.key === key);
    if (index >= 0) {
      const [row] = pool.splice(index, 1);
      result.push({ ...row, key, value, enabled: row.enabled !== false });
    } else {
      result.push({ id: newId(), key, value, enabled: true });
    }
  }
  return [...result, ...pool.filter(isBlankRow)];
}
