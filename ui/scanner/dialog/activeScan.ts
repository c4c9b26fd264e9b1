// The one scan a page follows. A new scan replaces the one before it; the
// dialog's cancel button ends it.
export const SUPERSEDED = "superseded";
export const CANCELLED = "cancelled";

let current: AbortController | null = null;

export function startActiveScan(): AbortController {
  current?.abort(SUPERSEDED);
  current = new AbortController();
  return current;
}

export function endActiveScan(controller: AbortController): void {
  if (current === controller) current = null;
}

export function isActiveScan(controller: AbortController): boolean {
  return current === controller;
}

export function cancelActiveScan(): void {
  current?.abort(CANCELLED);
}
