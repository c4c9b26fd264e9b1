const MISSING = "—";

/** 3725 → "1h 2m 5s"; 65 → "1m 5s"; 0 → "0s". */
export function formatUptime(totalSeconds: number): string {
  const hours = Math.floor(totalSeconds / 3600);
  const minutes = Math.floor((totalSeconds % 3600) / 60);
  const seconds = totalSeconds % 60;
  if (hours > 0) return `${hours}h ${minutes}m ${seconds}s`;
  if (minutes > 0) return `${minutes}m ${seconds}s`;
  return `${seconds}s`;
}

function oneDecimal(value: number | null | undefined, suffix: string): string {
  return typeof value === "number" && Number.isFinite(value) ? `${value.toFixed(1)}${suffix}` : MISSING;
}

export function formatCpuPercent(value: number | null | undefined): string {
  return oneDecimal(value, "%");
}

export function formatMemoryMb(value: number | null | undefined): string {
  return oneDecimal(value, " MB");
}

export function formatUptimeValue(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? formatUptime(value) : MISSING;
}

export function formatPid(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : MISSING;
}

export const STATS_FALLBACK_ERROR = "Unable to read system stats";

/** The text a failed read shows: the failure's own message where it has one. */
export function statsErrorText(reason: unknown): string {
  if (reason instanceof Error && reason.message) return reason.message;
  // Host rejections arrive as plain texts.
  if (typeof reason === "string" && reason) return reason;
  return STATS_FALLBACK_ERROR;
}
