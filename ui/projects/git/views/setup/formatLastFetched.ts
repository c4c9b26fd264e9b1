/** How long ago the last fetch or pull was, for the sync view; the local date and time after a day. */
export function formatLastFetched(at: number | null | undefined, now: number = Date.now()): string {
  if (at === null || at === undefined) return "Never";
  const seconds = Math.round((now - at) / 1000);
  if (seconds < 60) return "less than a minute ago";
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m ago`;
  if (seconds < 86_400) return `${Math.floor(seconds / 3600)}h ago`;
  return new Date(at).toLocaleString();
}
