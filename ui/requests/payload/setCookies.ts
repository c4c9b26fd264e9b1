import type { SetCookieEntry } from "../../foundation/host";

// The loopback name of RFC 6761, for a record that names no URL at all.
const LAST_RESORT_URL = "https://localhost/";

const nonEmptyText = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);

/** The Set-Cookie headers of a response record, each with the URL it applies to. */
export function extractSetCookies(response: unknown, requestUrl?: string | null): SetCookieEntry[] {
  if (typeof response !== "object" || response === null) return [];
  const record = response as Record<string, unknown>;
  const list = record.set_cookies ?? record.setCookies;
  if (!Array.isArray(list) || list.length === 0) return [];
  const fallback = nonEmptyText(requestUrl) ?? nonEmptyText(record.final_url) ?? nonEmptyText(record.finalUrl) ?? LAST_RESORT_URL;
  const entries: SetCookieEntry[] = [];
  for (const item of list) {
    if (typeof item === "string") {
      const value = item.trim();
      if (value !== "") entries.push({ url: fallback, value });
      continue;
    }
    if (typeof item !== "object" || item === null || Array.isArray(item)) continue;
    const entry = item as Record<string, unknown>;
    const raw = [entry.value, entry.header, entry.set_cookie].find((candidate) => typeof candidate === "string");
    const value = typeof raw === "string" ? raw.trim() : "";
    if (value === "") continue;
    entries.push({ url: nonEmptyText(entry.url) ?? nonEmptyText(entry.response_url) ?? fallback, value });
  }
  return entries;
}
