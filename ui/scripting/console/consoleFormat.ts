import type { LogLevel } from "../protocol";

export const LOG_LEVEL_SYMBOLS: Record<LogLevel, string> = {
  log: "›",
  info: "i",
  warn: "⚠",
  error: "✕",
  debug: "·",
  table: "⊞",
};

export const LOG_LEVEL_COLORS: Record<LogLevel, string> = {
  log: "text-foreground",
  info: "text-blue-600 dark:text-blue-400",
  warn: "text-amber-600 dark:text-amber-400",
  error: "text-destructive",
  debug: "text-muted-foreground",
  table: "text-foreground",
};

const SENSITIVE_KEY = /token|password|secret|key|auth/i;

/** What the console shows of a variable's value: a long value of a secret-looking key only by its ends. */
export function maskSensitiveValue(key: string, value: string): string {
  if (!SENSITIVE_KEY.test(key) || value.length <= 8) return value;
  return `${value.slice(0, 4)}…${value.slice(-4)}`;
}

/**
 * A variable change's value as the console shows it: a text as it is, any
 * other value as its JSON text (so null, 5 and {"a":1} read as written), and
 * masked like a text.
 */
export function shownVariableValue(key: string, value: unknown): string {
  let text: string;
  if (typeof value === "string") text = value;
  else {
    try {
      text = JSON.stringify(value) ?? String(value);
    } catch {
      text = String(value);
    }
  }
  return maskSensitiveValue(key, text);
}
