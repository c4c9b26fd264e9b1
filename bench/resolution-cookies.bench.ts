import { performance } from "node:perf_hooks";
import { bench, describe } from "vitest";
import { cookiesForUrl, type CookieRecord } from "../ui/requests/cookies";

/*
 * cookiesForUrl over a jar of 5,000 cookies (goal: under 5 ms a call), beside
 * a naive baseline: one plain filter over the same array by domain suffix,
 * with no path, Secure or expiry check and no ordering.
 */

const JAR_SIZE = 5_000;
const URL_UNDER_TEST = "https://api.site7.example/v1/users/42";
const NOW = Date.UTC(2026, 0, 1);

function makeJar(): CookieRecord[] {
  const jar: CookieRecord[] = [];
  for (let i = 0; i < JAR_SIZE; i += 1) {
    const site = `site${i % 250}.example`;
    jar.push({
      id: `id-${i}`,
      domain: i % 3 === 0 ? `.${site}` : i % 3 === 1 ? `api.${site}` : `www.${site}`,
      name: `c${i % 40}`,
      value: `value-${i}`,
      path: ["/", "/v1", "/v1/users", "/v2"][i % 4],
      // A third are session cookies; of the rest some have expired.
      expires: i % 3 === 0 ? null : new Date(NOW + (i % 5 === 0 ? -1 : 1) * 86_400_000).toISOString(),
      secure: i % 7 === 0,
      httpOnly: false,
      sameSite: null,
      createdAt: "2026-01-01T00:00:00.000Z",
      updatedAt: "2026-01-01T00:00:00.000Z",
      workspaceId: "default-workspace",
    });
  }
  return jar;
}

const jar = makeJar();
const host = new URL(URL_UNDER_TEST).hostname;

function naiveFilter(cookies: readonly CookieRecord[]): CookieRecord[] {
  return cookies.filter((cookie) => host.endsWith(cookie.domain.startsWith(".") ? cookie.domain.slice(1) : cookie.domain));
}

function medianMs(run: () => unknown, rounds = 200): number {
  for (let i = 0; i < 20; i += 1) run();
  const times: number[] = [];
  for (let i = 0; i < rounds; i += 1) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const matched = cookiesForUrl(jar, URL_UNDER_TEST, NOW).length;
const rules = medianMs(() => cookiesForUrl(jar, URL_UNDER_TEST, NOW));
const naive = medianMs(() => naiveFilter(jar));
console.log(
  [
    `cookiesForUrl, ${JAR_SIZE} cookies, ${matched} sent: median ${rules.toFixed(3)} ms (goal < 5 ms: ${rules < 5 ? "met" : "MISSED"})`,
    `naive filter,  ${JAR_SIZE} cookies:            median ${naive.toFixed(3)} ms`,
    `ratio cookiesForUrl / naive: ${(rules / naive).toFixed(2)}`,
  ].join("\n"),
);

describe(`a jar of ${JAR_SIZE} cookies`, () => {
  bench("cookiesForUrl", () => {
    cookiesForUrl(jar, URL_UNDER_TEST, NOW);
  });
  bench("naive filter", () => {
    naiveFilter(jar);
  });
});
