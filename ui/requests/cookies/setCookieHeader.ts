// Reading Set-Cookie headers needs the public-suffix list, a large table that
// is loaded only once a response brings cookies.
import { getPublicSuffix } from "tldts";
import { parseCookieExpires, toCookieTime } from "./cookieDates";
import { defaultCookiePath, parseCookieUrl, unquoteCookieValue } from "./cookieRules";
import type { CookieSameSite, ParsedCookie } from "./cookieTypes";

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

  const parsed = parseCookieUrl(url);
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
