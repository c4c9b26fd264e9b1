import { GitHubScanError, SCAN_CANCELLED } from "./githubClient";

export function throwIfScanCancelled(signal?: AbortSignal): void {
  if (signal?.aborted) throw new GitHubScanError("NetworkError", SCAN_CANCELLED);
}

/**
 * Runs the worker over the items with at most `limit` outstanding, results in
 * item order. The runners share one counter, changed only between awaits.
 */
export async function mapWithConcurrency<T, R>(
  items: readonly T[],
  limit: number,
  worker: (item: T, index: number) => Promise<R>,
  signal?: AbortSignal,
): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  const runners = Math.min(Math.max(1, Math.floor(limit) || 1), Math.max(1, items.length));
  const run = async () => {
    for (;;) {
      throwIfScanCancelled(signal);
      const index = next++;
      if (index >= items.length) return;
      results[index] = await worker(items[index], index);
    }
  };
  await Promise.all(Array.from({ length: runners }, run));
  return results;
}
