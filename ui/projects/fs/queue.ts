// The page's one chain of file operations: each starts when the one before it
// has finished, whether that succeeded or failed. An operation must never wait
// for another queued one, or both wait forever.
let tail: Promise<unknown> = Promise.resolve();

interface Waiting<I> {
  item: I;
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

interface OpenBatch {
  kind: string;
  waiting: Array<Waiting<unknown>>;
}

// The last step of the chain while it is a batch that has not started: a
// call of its kind joins it instead of taking a step of its own.
let open: OpenBatch | null = null;

export function enqueue<T>(operation: () => Promise<T>): Promise<T> {
  open = null;
  const run = tail.then(operation, operation);
  tail = run.catch(() => undefined);
  return run;
}

/** One item's outcome in a batch: its value, or what its own call would have failed with. */
export type BatchAnswer<R> = { value: R } | { failure: unknown };

/**
 * Queues one item of a batchable call. Items of one `kind` queued one after
 * another, with no other operation between them, go to `run` together in
 * one step of the chain, at most `largest` at a time. Since nothing else
 * runs between them, each answer is what the item's call alone would have
 * given at that point of the chain. `run` answers each item in order; when
 * it fails, every item fails with its failure. Items of one kind must share
 * one `run`.
 */
export function enqueueBatched<I, R>(kind: string, item: I, largest: number, run: (items: I[]) => Promise<Array<BatchAnswer<R>>>): Promise<R> {
  return new Promise<R>((resolve, reject) => {
    let batch = open;
    if (batch === null || batch.kind !== kind || batch.waiting.length >= largest) {
      const started: OpenBatch = { kind, waiting: [] };
      batch = started;
      void enqueue(async () => {
        if (open === started) open = null;
        const waiting = started.waiting as Array<Waiting<I>>;
        try {
          const answers = await run(waiting.map((entry) => entry.item));
          waiting.forEach((entry, index) => {
            const answer = answers[index];
            if (answer && "value" in answer) entry.resolve(answer.value);
            else entry.reject(answer ? answer.failure : new Error(`no answer for item ${index} of a ${kind} batch`));
          });
        } catch (failure) {
          for (const entry of waiting) entry.reject(failure);
        }
      });
      open = started;
    }
    batch.waiting.push({ item, resolve: resolve as (value: unknown) => void, reject });
  });
}
