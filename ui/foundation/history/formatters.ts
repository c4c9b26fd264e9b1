// Duration, size and time texts shared by the history list and the response view.

/** 250 → "250 ms"; 1234 → "1.23 s". */
export function formatDuration(ms: number): string {
  if (ms < 1000) return `${ms} ms`;
  return `${(ms / 1000).toFixed(2)} s`;
}

const BYTE_UNITS = ["B", "KB", "MB", "GB"] as const;

/**
 * 1536 → "1.5 KB"; 1024 → "1 KB". A value that rounds up to 1024 keeps the
 * lower unit (1048575 → "1024 KB"); from 1024 GB on the unit stays GB.
 */
export function formatBytes(bytes: number): string {
  if (!(bytes > 0)) return "0 B";
  // Counted, not taken from log(n) / log(1024), whose quotient can land a hair
  // below a whole number at exact powers.
  let index = 0;
  while (index < BYTE_UNITS.length - 1 && bytes >= 1024 ** (index + 1)) index++;
  const value = Math.round((bytes / 1024 ** index) * 10) / 10;
  return `${value} ${BYTE_UNITS[index]}`;
}

/** The local date and time in the user's locale. */
export function formatTimestamp(ms: number): string {
  return new Date(ms).toLocaleString();
}
