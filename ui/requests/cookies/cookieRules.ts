import { newId } from "../../foundation/model";
import { cookieTimeOf } from "./cookieDates";
import type { CookieInput, CookieRecord, ParsedCookie } from "./cookieTypes";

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

/** The URL, or null when it cannot be read. */
export function parseCookieUrl(url: string): URL | null {
  try {
    return new URL(url);
  } catch {
    return null;
  }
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
  const parsed = parseCookieUrl(url);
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
