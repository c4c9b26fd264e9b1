import type { HistoryEntry } from "../model";

export type HistoryGroupKey = "today" | "yesterday" | "thisWeek" | "older";

/** The groups in display order, with their headings. */
export const HISTORY_GROUP_LABELS: ReadonlyArray<{ key: HistoryGroupKey; label: string }> = [
  { key: "today", label: "Today" },
  { key: "yesterday", label: "Yesterday" },
  { key: "thisWeek", label: "This Week" },
  { key: "older", label: "Older" },
];

export const ALL_METHODS = "ALL";

const DAY_MS = 86_400_000;

/**
 * The day group of a timestamp. Boundaries are whole multiples of 24 hours
 * back from today's local midnight (also across a daylight-saving change);
 * weeks begin on Sunday.
 */
export function historyGroupOf(timestamp: number, now: number = Date.now()): HistoryGroupKey {
  const today = new Date(now);
  const startOfToday = new Date(today.getFullYear(), today.getMonth(), today.getDate()).getTime();
  const startOfYesterday = startOfToday - DAY_MS;
  const startOfWeek = startOfToday - today.getDay() * DAY_MS;
  if (timestamp >= startOfToday) return "today";
  if (timestamp >= startOfYesterday) return "yesterday";
  if (timestamp >= startOfWeek) return "thisWeek";
  return "older";
}

/** The entries of one method, compared without regard to case; "ALL" keeps every entry. */
export function filterHistory(entries: readonly HistoryEntry[], method: string): HistoryEntry[] {
  if (method === ALL_METHODS) return [...entries];
  const wanted = method.toUpperCase();
  return entries.filter((entry) => entry.method.toUpperCase() === wanted);
}

export interface HistoryGroup {
  key: HistoryGroupKey;
  label: string;
  entries: HistoryEntry[];
}

/** The non-empty groups in display order; each keeps the store order (newest first). */
export function groupHistory(entries: readonly HistoryEntry[], now: number = Date.now()): HistoryGroup[] {
  const byKey = new Map<HistoryGroupKey, HistoryEntry[]>();
  for (const entry of entries) {
    const key = historyGroupOf(entry.created_at, now);
    const list = byKey.get(key);
    if (list) list.push(entry);
    else byKey.set(key, [entry]);
  }
  return HISTORY_GROUP_LABELS.filter(({ key }) => byKey.has(key)).map(({ key, label }) => ({ key, label, entries: byKey.get(key)! }));
}

/** The line shown in place of an empty filtered list. */
export function emptyHistoryText(totalEntries: number, method: string): string {
  if (totalEntries === 0 || method === ALL_METHODS) return "No history yet. Send a request to get started.";
  return `No ${method} requests in history.`;
}

export type StatusBadgeVariant = "success" | "error" | "secondary";

export function statusBadgeVariant(status: number): StatusBadgeVariant {
  if (status >= 200 && status <= 299) return "success";
  if (status >= 400) return "error";
  return "secondary";
}
