import { normalizeCookie, normalizeCookieDomain, type CookieRecord } from "../cookies";
import type { ScriptCookieChange } from "../scriptRunner";

/** The host name of a URL, or null when it does not parse. */
export function hostOf(url: string): string | null {
  try {
    const host = new URL(url).hostname;
    return host === "" ? null : host;
  } catch {
    return null;
  }
}

/**
 * This run's cookie list with a script's cookie changes: each change is a
 * cookie for the URL's host with path "/", replacing any of that domain, name
 * and path. A URL that does not parse leaves the list as it is.
 */
export function applyScriptCookieChanges(cookies: readonly CookieRecord[], url: string, changes: readonly ScriptCookieChange[]): CookieRecord[] {
  if (changes.length === 0) return [...cookies];
  const host = hostOf(url);
  if (host === null) return [...cookies];
  const domain = normalizeCookieDomain(host);
  let list = [...cookies];
  for (const change of changes) {
    const same = (cookie: CookieRecord) => cookie.domain === domain && cookie.name === change.name && cookie.path === "/";
    const existing = list.find(same);
    const cookie = normalizeCookie({ domain, name: change.name, value: change.value, path: "/" }, existing?.id);
    list = list.filter((candidate) => !same(candidate));
    list.push(cookie);
  }
  return list;
}
