// What the number fields of the settings pane store for the text typed.

/** Delay: the number, 0 when not a number, never below 0. */
export function delayFromText(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? 0 : Math.max(0, value);
}

/** Iterations: the number, 1 when not a number or 0, never below 1. */
export function iterationsFromText(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) || value === 0 ? 1 : Math.max(1, value);
}

/** Concurrency: the number kept between 1 and 20, 5 when not a number or 0. */
export function concurrencyFromText(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) || value === 0 ? 5 : Math.min(20, Math.max(1, value));
}

/** "1 request", "3 requests". */
export const requestCount = (count: number) => `${count} request${count === 1 ? "" : "s"}`;
