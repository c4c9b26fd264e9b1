const DASH = "—";

/** Local time of day, 24-hour clock, in the user's locale. h23 rather than hour12: false, which some engines show as 24:05. */
export function formatLogTime(startedAt: number): string {
  try {
    if (!Number.isFinite(startedAt)) return DASH;
    return new Date(startedAt).toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit", second: "2-digit", hourCycle: "h23" });
  } catch {
    return DASH;
  }
}

export function formatLogDuration(durationMs: number | null | undefined): string {
  if (typeof durationMs !== "number" || !Number.isFinite(durationMs)) return DASH;
  if (durationMs < 1000) return `${Math.round(durationMs)} ms`;
  return `${(durationMs / 1000).toFixed(2)} s`;
}

export function formatLogSize(sizeBytes: number | null | undefined): string {
  if (typeof sizeBytes !== "number" || !Number.isFinite(sizeBytes)) return DASH;
  if (sizeBytes < 1024) return `${sizeBytes} B`;
  if (sizeBytes < 1024 * 1024) return `${(sizeBytes / 1024).toFixed(1)} KB`;
  return `${(sizeBytes / 1048576).toFixed(2)} MB`;
}

/** The STATUS column: "ERR" for a failure, a dash without a status, else the code. */
export function formatLogStatus(entry: { statusCode: number | null; error?: string }): string {
  if (entry.error) return "ERR";
  if (entry.statusCode === null) return DASH;
  return String(entry.statusCode);
}
