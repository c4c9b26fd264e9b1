import { getPublicSuffix } from "tldts";
import { newId } from "../../foundation/model";
import { cookieTimeOf, parseCookieExpires, toCookieTime } from "./cookieDates";
import type { CookieInput, CookieRecord, CookieSameSite, ParsedCookie } from "./cookieTypes";

export { parseCookieExpires } from "./cookieDates";

/** The text without one pair of enclosing double or single quotes. */
export function unquoteCookieValue(text: string): string {
  if (text.length >= 2 && ((text.startsWith('"') && text.endsWith('"')) || (text.startsWith("'") && text.endsWith("'")))) {
    return text.slice(1, -1);
  }
  return text;
}

/**
 * The default-path of a request path.
 * https://www.rfc-editor.org/rfc/rfc6265#section-5.1.4
 */
export function defaultCookiePath(path: string): string {
  if (!path.startsWith("/") || path === "/") return "/";
  const last = path.lastIndexOf("/");
  return last === 0 ? "/" : path.slice(0, last);
}

const IPV4 = /^\d{1,3}(?:\.\d{1,3}){3}$/;

// Hosts come from the WHATWG URL parser, which writes IPv4 addresses dotted and IPv6 ones bracketed.
function isIpAddress(host: string): boolean {
  return host.startsWith("[") || IPV4.test(host);
}

function readSameSite(value: string, current: CookieSameSite | null): CookieSameSite | null {
  switch (value.toLowerCase()) {
    case "strict":
      return "Strict";
    case "lax":
      return "Lax";
    case "none":
      return "None";
    default:
      return current;
  }
}

// A lenient integer reader: white space, an optional sign, the digits up to the first other character.
const LEADING_INTEGER = /^\s*([+-]?\d+)/;

function splitAttribute(part: string): [name: string, value: string] {
  const eq = part.indexOf("=");
  if (eq < 0) return [part.trim().toLowerCase(), ""];
  return [part.slice(0, eq).trim().toLowerCase(), unquoteCookieValue(part.slice(eq + 1).trim())];
}

function parseUrl(url: string): URL | null {
  try {
    return new URL(url);
  } catch {
    return null;
  }
}

/**
 * Reads one Set-Cookie header received from `url`; null when it gives no cookie.
 * https://www.rfc-editor.org/rfc/rfc6265#section-5.2 and section 5.3
 */
export function parseSetCookie(header: string, url: string, now: number = Date.now()): ParsedCookie | null {
  const parts = header
    .split(";")
    .map((part) => part.trim())
    .filter((part) => part !== "");
  if (parts.length === 0) return null;

  const pair = parts[0];
  const eq = pair.indexOf("=");
  if (eq <= 0) return null;
  const name = pair.slice(0, eq).trim();
  if (!name) return null;
  const value = unquoteCookieValue(pair.slice(eq + 1).trim());

  let domainAttribute: string | null = null;
  let path: string | null = null;
  let expires: string | null = null;
  let maxAge: number | null = null;
  let secure = false;
  let httpOnly = false;
  let sameSite: CookieSameSite | null = null;
  for (const part of parts.slice(1)) {
    const [attribute, attributeValue] = splitAttribute(part);
    switch (attribute) {
      case "domain": {
        const bare = (attributeValue.startsWith(".") ? attributeValue.slice(1) : attributeValue).toLowerCase();
        domainAttribute = bare ? `.${bare}` : null;
        break;
      }
      case "path":
        path = attributeValue || "/";
        break;
      case "expires":
        expires = parseCookieExpires(attributeValue);
        break;
      case "max-age": {
        const digits = attributeValue.match(LEADING_INTEGER);
        if (digits) maxAge = Number(digits[1]);
        break;
      }
      case "secure":
        secure = true;
        break;
      case "httponly":
        httpOnly = true;
        break;
      case "samesite":
        sameSite = readSameSite(attributeValue, sameSite);
        break;
    }
  }
  // Max-Age wins over Expires wherever it stands.
  if (maxAge !== null) expires = maxAge <= 0 ? toCookieTime(0) : toCookieTime(now + maxAge * 1000);

  const parsed = parseUrl(url);
  const host = parsed ? parsed.hostname.toLowerCase() : "";
  const defaultPath = parsed ? defaultCookiePath(parsed.pathname) : "/";

  if (domainAttribute !== null) {
    const domain = domainAttribute.slice(1);
    // Section 5.3 step 5: a public suffix (or a bare name such as "localhost") is no domain a
    // site may set cookies for; naming the host itself gives a host-only cookie.
    if (!isIpAddress(domain) && getPublicSuffix(domain, { allowPrivateDomains: true }) === domain) {
      if (host !== domain) return null;
      domainAttribute = null;
    } else if (!(host === domain || (!isIpAddress(host) && host.endsWith(`.${domain}`)))) {
      // Section 5.1.3: the responding host must fall under the domain.
      return null;
    }
  }

  return { name, value, domain: domainAttribute ?? host, path: path ?? defaultPath, expires, secure, httpOnly, sameSite };
}

/** Whether the cookie's expiry is set, readable and at or before `now`. */
export function isCookieExpired(cookie: Pick<CookieRecord, "expires">, now: number = Date.now()): boolean {
  if (!cookie.expires) return false;
  const ms = cookieTimeOf(cookie.expires);
  return ms !== null && ms <= now;
}

/**
 * A dotted domain covers itself and its subdomains; an undotted one only the equal host.
 * https://www.rfc-editor.org/rfc/rfc6265#section-5.1.3
 */
export function cookieDomainMatches(cookieDomain: string, host: string): boolean {
  const domain = cookieDomain.toLowerCase();
  const target = host.toLowerCase();
  if (!domain.startsWith(".")) return domain === target;
  const bare = domain.slice(1);
  return target === bare || target.endsWith(`.${bare}`);
}

/**
 * Path-match: /api matches /api and /api/x but not /apis.
 * https://www.rfc-editor.org/rfc/rfc6265#section-5.1.4
 */
export function cookiePathMatches(cookiePath: string, requestPath: string): boolean {
  const path = cookiePath || "/";
  if (path === requestPath) return true;
  return requestPath.startsWith(path) && (path.endsWith("/") || requestPath.charAt(path.length) === "/");
}

interface RequestTarget {
  isHttps: boolean;
  host: string;
  path: string;
}

function requestTarget(url: string): RequestTarget | null {
  const parsed = parseUrl(url);
  if (!parsed) return null;
  return { isHttps: parsed.protocol === "https:", host: parsed.hostname.toLowerCase(), path: parsed.pathname || "/" };
}

function matchesTarget(cookie: CookieRecord, target: RequestTarget, now: number): boolean {
  if (cookie.secure && !target.isHttps) return false;
  if (!cookieDomainMatches(cookie.domain, target.host)) return false;
  if (!cookiePathMatches(cookie.path, target.path)) return false;
  return !isCookieExpired(cookie, now);
}

/** Whether the cookie is to be sent with a request to `url`. */
export function cookieMatchesUrl(cookie: CookieRecord, url: string, now: number = Date.now()): boolean {
  const target = requestTarget(url);
  return target !== null && matchesTarget(cookie, target, now);
}

/**
 * The cookies to send to `url`, longest path first, then longest domain; ties keep the jar's order.
 * https://www.rfc-editor.org/rfc/rfc6265#section-5.4
 */
export function cookiesForUrl(cookies: readonly CookieRecord[], url: string, now: number = Date.now()): CookieRecord[] {
  const target = requestTarget(url);
  if (!target) return [];
  const matching = cookies.filter((cookie) => matchesTarget(cookie, target, now));
  // Array sort is stable, which keeps the jar's order among equals.
  return matching.sort((a, b) => b.path.length - a.path.length || b.domain.length - a.domain.length);
}

function firstOfEachName(cookies: readonly CookieRecord[]): CookieRecord[] {
  const seen = new Set<string>();
  return cookies.filter((cookie) => {
    if (seen.has(cookie.name)) return false;
    seen.add(cookie.name);
    return true;
  });
}

/** The Cookie header value: name=value of the first cookie of each name, joined by "; ". */
export function buildCookieHeader(cookies: readonly CookieRecord[]): string {
  return firstOfEachName(cookies)
    .map((cookie) => `${cookie.name}=${cookie.value}`)
    .join("; ");
}

/** Name → value, the first cookie of each name winning. */
export function cookieValueMap(cookies: readonly CookieRecord[]): Record<string, string> {
  // fromEntries defines own keys, so a cookie named "__proto__" stays a plain entry.
  return Object.fromEntries(firstOfEachName(cookies).map((cookie) => [cookie.name, cookie.value]));
}

export function normalizeCookieDomain(text: string): string {
  return text.trim().toLowerCase();
}

/** A complete record from a cookie input, stamped with the current time. */
export function normalizeCookie(input: CookieInput, id?: string): CookieRecord {
  const now = new Date().toISOString();
  return {
    id: id ?? input.id ?? newId(),
    domain: normalizeCookieDomain(input.domain),
    name: input.name.trim(),
    value: input.value,
    path: input.path?.trim() || "/",
    expires: input.expires ?? null,
    secure: input.secure ?? false,
    httpOnly: input.httpOnly ?? false,
    sameSite: input.sameSite ?? null,
    createdAt: now,
    updatedAt: now,
    workspaceId: input.workspaceId ?? "default-workspace",
  };
}

/** The input that stores a parsed cookie, in place of `existing` when there is one. */
export function cookieToInput(parsed: Partial<ParsedCookie> & Pick<ParsedCookie, "name" | "value">, existing?: CookieRecord | null): CookieInput {
  const input: CookieInput = {
    domain: parsed.domain ?? "",
    name: parsed.name,
    value: parsed.value,
    path: parsed.path ?? "/",
    expires: parsed.expires ?? null,
    secure: parsed.secure ?? false,
    httpOnly: parsed.httpOnly ?? false,
    sameSite: parsed.sameSite ?? null,
  };
  if (existing) input.id = existing.id;
  return input;
}

export interface CookieDomainGroup {
  domain: string;
  cookies: CookieRecord[];
}

/** One group per domain text, groups by domain and cookies by name, in the user's locale. */
export function groupCookiesByDomain(cookies: readonly CookieRecord[]): CookieDomainGroup[] {
  const groups = new Map<string, CookieRecord[]>();
  for (const cookie of cookies) {
    const group = groups.get(cookie.domain);
    if (group) group.push(cookie);
    else groups.set(cookie.domain, [cookie]);
  }
  return [...groups]
    .map(([domain, members]) => ({ domain, cookies: members.sort((a, b) => a.name.localeCompare(b.name)) }))
    .sort((a, b) => a.domain.localeCompare(b.domain));
}

/** "Session" without a readable expiry, else the local date and time. */
export function formatCookieExpiry(expires: string | null | undefined): string {
  const ms = expires ? cookieTimeOf(expires) : null;
  return ms === null ? "Session" : new Date(ms).toLocaleString();
}
