// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  buildCookieHeader,
  cookieDomainMatches,
  cookieMatchesUrl,
  cookiePathMatches,
  cookieValueMap,
  cookiesForUrl,
  defaultCookiePath,
  formatCookieExpiry,
  groupCookiesByDomain,
  isCookieExpired,
  normalizeCookie,
  parseCookieExpires,
  unquoteCookieValue,
} from "./cookieRules";
import { parseSetCookie } from "./setCookieHeader";
import type { CookieRecord } from "./cookieTypes";

const NOW = Date.UTC(2026, 5, 1, 12, 0, 0);
const EPOCH = "1970-01-01T00:00:00.000Z";

const cookie = (overrides: Partial<CookieRecord>): CookieRecord => ({
  id: overrides.name ?? "c",
  domain: "example.com",
  name: "c",
  value: "v",
  path: "/",
  expires: null,
  secure: false,
  httpOnly: false,
  sameSite: null,
  createdAt: EPOCH,
  updatedAt: EPOCH,
  workspaceId: "default-workspace",
  ...overrides,
});

describe("parseSetCookie", () => {
  it.each([
    ["a host-only cookie takes the host and the directory of a deep path", "a=1", "http://api.example.com/x/y", { domain: "api.example.com", path: "/x" }],
    ["a single-segment path defaults to the root", "a=1", "http://example.com/x", { domain: "example.com", path: "/" }],
    ["the root path defaults to the root", "a=1", "http://example.com/", { path: "/" }],
    ["a Domain without its dot is dotted", "a=1; Domain=example.com", "http://api.example.com/", { domain: ".example.com" }],
    ["a Domain with its dot stays dotted and lower case", "a=1; Domain=.Example.COM", "http://api.example.com/", { domain: ".example.com" }],
    ["a Domain naming the host itself is kept", "a=1; Domain=api.example.com", "http://api.example.com/", { domain: ".api.example.com" }],
    ["an empty Domain clears an earlier one", "a=1; Domain=example.com; Domain=", "http://api.example.com/", { domain: "api.example.com" }],
    ["a bare public-suffix Domain naming the host gives a host-only cookie", "a=1; Domain=localhost", "http://localhost:8080/", { domain: "localhost" }],
    ["an explicit Path wins and an empty one is the root", "a=1; Path=/api", "http://example.com/x/y", { path: "/api" }],
    ["an empty Path is the root", "a=1; Path=", "http://example.com/x/y", { path: "/" }],
    ["flags are read whatever their letter case or value", "a=1; SECURE; httponly=yes", "https://example.com/", { secure: true, httpOnly: true }],
    ["SameSite lax is stored as Lax", "a=1; SameSite=lax", "https://example.com/", { sameSite: "Lax" }],
    ["SameSite NONE is stored as None", "a=1; samesite=NONE", "https://example.com/", { sameSite: "None" }],
    ["an unknown SameSite leaves none", "a=1; SameSite=bogus", "https://example.com/", { sameSite: null }],
    ["an unknown SameSite keeps an earlier one", "a=1; SameSite=Strict; SameSite=bogus", "https://example.com/", { sameSite: "Strict" }],
    ["double quotes around the value go", 'a="x y"', "https://example.com/", { value: "x y" }],
    ["single quotes around the value go", "a='x'", "https://example.com/", { value: "x" }],
    ["a lone quote stays", 'a="', "https://example.com/", { value: '"' }],
    ["name and value are trimmed and the value may hold =", " a = b=c ", "https://example.com/", { name: "a", value: "b=c" }],
    ["an unparsable URL gives an empty host and the root path", "a=1", "not a url", { domain: "", path: "/" }],
  ])("%s", (_, header, url, expected) => {
    expect(parseSetCookie(header, url, NOW)).toMatchObject(expected);
  });

  it.each([
    ["an empty header", ""],
    ["only separators", " ; ; "],
    ["a pair without =", "token"],
    ["a pair starting with =", "=value"],
    ["a blank name", "  =value"],
  ])("gives no cookie for %s", (_, header) => {
    expect(parseSetCookie(header, "https://example.com/", NOW)).toBeNull();
  });

  // A cookie set by one site must never be sent to another.
  it.each([
    ["a Domain the host does not fall under", "a=1; Domain=other.com", "https://example.com/"],
    ["a Domain that only ends like the host's parent", "a=1; Domain=ample.com", "https://example.com/"],
    ["a top-level domain", "a=1; Domain=com", "https://example.com/"],
    ["a multi-label public suffix", "a=1; Domain=co.uk", "https://shop.example.co.uk/"],
    ["a private public suffix", "a=1; Domain=github.io", "https://someone.github.io/"],
    ["a dotless Domain other than the host", "a=1; Domain=internal", "https://api.internal/"],
    ["a dotless Domain for a subdomain of it", "a=1; Domain=localhost", "http://app.localhost/"],
    ["a parent Domain for an IP address", "a=1; Domain=0.0.1", "http://127.0.0.1/"],
    ["any Domain when the URL does not parse", "a=1; Domain=example.com", "::"],
  ])("refuses %s", (_, header, url) => {
    expect(parseSetCookie(header, url, NOW)).toBeNull();
  });

  it.each([
    ["Max-Age=0", EPOCH],
    ["Max-Age=-5", EPOCH],
    ["Max-Age=60", new Date(NOW + 60_000).toISOString()],
    ["Max-Age= 10 seconds", new Date(NOW + 10_000).toISOString()],
    ["Max-Age=60; Expires=Wed, 21 Oct 2015 07:28:00 GMT", new Date(NOW + 60_000).toISOString()],
    ["Expires=Wed, 21 Oct 2015 07:28:00 GMT; Max-Age=60", new Date(NOW + 60_000).toISOString()],
    ["Max-Age=soon", null],
    ["Max-Age=soon; Expires=Wed, 21 Oct 2015 07:28:00 GMT", "2015-10-21T07:28:00.000Z"],
    ["Expires=whenever", null],
    ["Expires=Wed, 21 Oct 2015 07:28:00 GMT; Expires=whenever", null],
    ["Max-Age=99999999999999999999", "+275760-09-13T00:00:00.000Z"],
  ])("reads the expiry of %s", (attributes, expires) => {
    expect(parseSetCookie(`a=1; ${attributes}`, "https://example.com/", NOW)?.expires).toBe(expires);
  });
});

describe("parseCookieExpires", () => {
  it.each([
    ["Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-06T08:49:37.000Z"],
    ["Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06T08:49:37.000Z"],
    ["Sun Nov  6 08:49:37 1994", "1994-11-06T08:49:37.000Z"],
    ["Thu, 01 Jan 2065 00:00:00 GMT", "2065-01-01T00:00:00.000Z"],
    ["01 Jan 30 00:00:00", "2030-01-01T00:00:00.000Z"],
    ["2026-03-04T05:06:07.890Z", "2026-03-04T05:06:07.890Z"],
    ["2026-03-04T05:06:07+02:00", "2026-03-04T03:06:07.000Z"],
    ["2026-03-04T05:06:07", "2026-03-04T05:06:07.000Z"],
    ["2026-03-04", "2026-03-04T00:00:00.000Z"],
    ["31 Apr 2026 00:00:00", null],
    ["01 Jan 1600 00:00:00", null],
    ["01 Jan 2026 24:00:00", null],
    ["01 Jan 2026", null],
    ["never", null],
    ["", null],
  ])("reads %j as %s", (text, expected) => {
    expect(parseCookieExpires(text)).toBe(expected);
  });
});

describe("small rules", () => {
  it.each([
    ["", "/"],
    ["x", "/"],
    ["/", "/"],
    ["/x", "/"],
    ["/x/", "/x"],
    ["/x/y", "/x"],
    ["/x/y/z", "/x/y"],
  ])("the default path of %j is %j", (path, expected) => {
    expect(defaultCookiePath(path)).toBe(expected);
  });

  it.each([
    ["/api", "/api", true],
    ["/api", "/api/x", true],
    ["/api", "/apis", false],
    ["/api/", "/api/x", true],
    ["/api/", "/api", false],
    ["/", "/anything", true],
    ["", "/anything", true],
    ["/api", "/", false],
  ])("the cookie path %j matches %j: %s", (cookiePath, requestPath, expected) => {
    expect(cookiePathMatches(cookiePath, requestPath)).toBe(expected);
  });

  it.each([
    ["example.com", "example.com", true],
    ["example.com", "api.example.com", false],
    [".example.com", "example.com", true],
    [".example.com", "api.example.com", true],
    [".example.com", "API.Example.com", true],
    [".example.com", "badexample.com", false],
    [".example.com", "example.com.evil.net", false],
  ])("the domain %j matches the host %j: %s", (domain, host, expected) => {
    expect(cookieDomainMatches(domain, host)).toBe(expected);
  });

  it.each([
    ["a session cookie", null, false],
    ["an unreadable expiry", "later", false],
    ["an expiry in the past", "2026-01-01T00:00:00.000Z", true],
    ["an expiry exactly now", new Date(NOW).toISOString(), true],
    ["an expiry in the future", "2027-01-01T00:00:00.000Z", false],
  ])("%s is expired: %s", (_, expires, expected) => {
    expect(isCookieExpired({ expires }, NOW)).toBe(expected);
  });

  it.each([
    ['"abc"', "abc"],
    ["'abc'", "abc"],
    ['"abc', '"abc'],
    ["\"abc'", "\"abc'"],
    ['"', '"'],
    ['""', ""],
  ])("unquotes %j to %j", (text, expected) => {
    expect(unquoteCookieValue(text)).toBe(expected);
  });

  it("fills a cookie input's gaps and normalises its identity", () => {
    expect(normalizeCookie({ domain: " .Example.COM ", name: " sid ", value: " v ", path: "  " }, "given")).toMatchObject({
      id: "given",
      domain: ".example.com",
      name: "sid",
      value: " v ",
      path: "/",
      expires: null,
      secure: false,
      httpOnly: false,
      sameSite: null,
    });
  });

  it("shows Session for no or an unreadable expiry", () => {
    expect(formatCookieExpiry(null)).toBe("Session");
    expect(formatCookieExpiry("later")).toBe("Session");
    expect(formatCookieExpiry("2026-01-01T00:00:00.000Z")).not.toBe("Session");
  });

  it("groups by domain, domains and names in order", () => {
    const groups = groupCookiesByDomain([
      cookie({ domain: "b.com", name: "z" }),
      cookie({ domain: "a.com", name: "y" }),
      cookie({ domain: "b.com", name: "a" }),
    ]);
    expect(groups.map((group) => [group.domain, group.cookies.map((member) => member.name)])).toEqual([
      ["a.com", ["y"]],
      ["b.com", ["a", "z"]],
    ]);
  });
});

describe("choosing the cookies of a request", () => {
  it.each([
    ["a host-only cookie on its host", cookie({}), "http://example.com/", true],
    ["a host-only cookie on a subdomain", cookie({}), "http://api.example.com/", false],
    ["a domain cookie on a subdomain", cookie({ domain: ".example.com" }), "http://api.example.com/", true],
    ["a Secure cookie over http", cookie({ secure: true }), "http://example.com/", false],
    ["a Secure cookie over https", cookie({ secure: true }), "https://example.com/", true],
    ["an expired cookie", cookie({ expires: "2026-01-01T00:00:00.000Z" }), "http://example.com/", false],
    ["a /api cookie on /apis", cookie({ path: "/api" }), "http://example.com/apis", false],
    ["a /api cookie on /api?q=1", cookie({ path: "/api" }), "http://example.com/api?q=1", true],
    ["any cookie for a URL that does not parse", cookie({}), "example.com/", false],
  ])("%s matches: %s", (_, candidate, url, expected) => {
    expect(cookieMatchesUrl(candidate, url, NOW)).toBe(expected);
    expect(cookiesForUrl([candidate], url, NOW)).toHaveLength(expected ? 1 : 0);
  });

  it("sends only the longer-path cookie of one name", () => {
    const jar = [cookie({ id: "root", name: "t", value: "root", path: "/" }), cookie({ id: "api", name: "t", value: "api", path: "/api" })];
    expect(buildCookieHeader(cookiesForUrl(jar, "http://example.com/api/users", NOW))).toBe("t=api");
  });

  it("orders by path length, then domain length, and keeps the jar's order among equals", () => {
    const jar = [
      cookie({ id: "1", name: "a", domain: ".example.com", path: "/" }),
      cookie({ id: "2", name: "b", domain: "api.example.com", path: "/" }),
      cookie({ id: "3", name: "c", domain: ".example.com", path: "/v1" }),
      cookie({ id: "4", name: "d", domain: ".example.com", path: "/" }),
    ];
    expect(cookiesForUrl(jar, "http://api.example.com/v1/x", NOW).map((match) => match.id)).toEqual(["3", "2", "1", "4"]);
  });

  it("builds the header from the first cookie of each exact name", () => {
    const jar = [cookie({ name: "a", value: "1" }), cookie({ name: "A", value: "2" }), cookie({ name: "a", value: "3" })];
    expect(buildCookieHeader(jar)).toBe("a=1; A=2");
    expect(buildCookieHeader([])).toBe("");
    expect(cookieValueMap(jar)).toEqual({ a: "1", A: "2" });
  });

  it("keeps a cookie named __proto__ as a plain entry of the scripts' map", () => {
    const map = cookieValueMap([cookie({ name: "__proto__", value: "x" })]);
    expect(Object.getPrototypeOf(map)).toBe(Object.prototype);
    expect(Object.keys(map)).toEqual(["__proto__"]);
  });
});
