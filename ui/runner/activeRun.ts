// The run in progress on this page, if any: one at a time.
let activeRunController: AbortController | null = null;

/** Cancels the run in progress and makes a new controller the active one. */
export function beginRun(): AbortController {
  activeRunController?.abort();
  activeRunController = new AbortController();
  return activeRunController;
}

/** Clears the active controller, unless a newer run has taken its place. */
export function endRun(controller: AbortController): void {
  if (activeRunController === controller) activeRunController = null;
}

/** Aborts the run in progress, if any. */
export function cancelActiveRun(): void {
  activeRunController?.abort();
  activeRunController = null;
}
