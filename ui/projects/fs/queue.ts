// The page's one chain of file operations: each starts when the one before it
// has finished, whether that succeeded or failed. An operation must never wait
// for another queued one, or both wait forever.
let tail: Promise<unknown> = Promise.resolve();

export function enqueue<T>(operation: () => Promise<T>): Promise<T> {
  const run = tail.then(operation, operation);
  tail = run.catch(() => undefined);
  return run;
}
