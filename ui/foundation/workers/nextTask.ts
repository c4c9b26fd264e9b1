/**
 * Resolves in a task of its own, so the page draws and handles input in
 * between. Unlike setTimeout(0), a chain of them is not held back 4 ms a link.
 */
export function nextTask(): Promise<void> {
  if (typeof MessageChannel === "undefined") return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** The longest a task left for an idle moment waits. */
const IDLE_WAIT_MS = 5000;

/**
 * Runs `run` once the page's thread is idle (no task waiting, the frame drawn), or after a few seconds
 * however busy it is; where the page cannot tell, in a task of its own.
 */
export function whenIdle(run: () => void): void {
  if (typeof requestIdleCallback === "function") requestIdleCallback(() => run(), { timeout: IDLE_WAIT_MS });
  else setTimeout(run, 0);
}
