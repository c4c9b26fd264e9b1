import type { SchemaCacheEntry } from "./schemaCache";

/** How long ago a schema was fetched; worked out when drawn, it does not advance by itself. */
export function formatFetchedAgo(fetchedAt: number, now: number = Date.now()): string {
  const seconds = Math.round((now - fetchedAt) / 1000);
  if (seconds < 60) return "just now";
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m ago`;
  if (seconds < 86_400) return `${Math.floor(seconds / 3600)}h ago`;
  return new Date(fetchedAt).toLocaleString();
}

/** The schema status line: the error, else the entry's type count and age, else that none is loaded. */
export function schemaStatusText(status: { error?: string | null; entry?: SchemaCacheEntry | null }, now: number = Date.now()): string {
  if (status.error) return status.error;
  if (status.entry) return `${status.entry.typeCount} types · fetched ${formatFetchedAgo(status.entry.fetchedAt, now)}`;
  return "No schema loaded";
}
