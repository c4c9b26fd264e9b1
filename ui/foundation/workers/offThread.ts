import { nextTask } from "./nextTask";
import { createPieceReader, sendInPieces, type PieceMessage } from "./pieces";

/** Below this many characters a text is handled at once: the hop to a worker would cost more. */
export const OFF_THREAD_CHARS = 256 * 1024;

/** A task as it travels to the worker and back: the worker answers with the same id. */
export type Numbered<T> = T & { id: number };

export interface OffThreadRunner<Task, Answer> {
  /** Runs the task on the worker, or on the page when no worker can run it. */
  run(task: Task): Promise<Answer>;
}

/**
 * One module worker that answers tasks in the order they are numbered (its
 * answers posted through postInPieces). A
 * worker that cannot start or fails leaves every task, the waiting ones
 * included, to `runHere` from then on: the answers are the same, only the
 * page's thread does the work.
 */
export function createOffThreadRunner<Task extends object, Answer extends { id: number }>(options: {
  name: string;
  start: () => Worker;
  runHere: (task: Numbered<Task>) => Answer | Promise<Answer>;
  /** Answers whose long texts stay in their pieces (see createPieceReader). */
  keepPieces?: (answer: Answer) => boolean;
}): OffThreadRunner<Task, Answer> {
  let worker: Worker | null = null;
  let failed = false;
  let nextId = 0;
  let sending: Promise<void> = Promise.resolve();
  const pending = new Map<number, { task: Numbered<Task>; settle: (answer: Answer) => void }>();

  const ensureWorker = (): Worker | null => {
    if (worker || failed) return worker;
    if (typeof Worker === "undefined") {
      failed = true;
      return null;
    }
    try {
      worker = options.start();
    } catch {
      failed = true;
      return null;
    }
    const read = createPieceReader<Answer>((answer) => {
      const entry = pending.get(answer.id);
      pending.delete(answer.id);
      entry?.settle(answer);
    }, nextTask, options.keepPieces);
    worker.onmessage = (event: MessageEvent<Answer | PieceMessage>) => read(event.data);
    worker.onerror = () => {
      console.error(`[korvane] the ${options.name} worker failed; its work is done on the page`);
      failed = true;
      worker?.terminate();
      worker = null;
      for (const { task, settle } of pending.values()) void Promise.resolve(options.runHere(task)).then(settle);
      pending.clear();
    };
    return worker;
  };

  return {
    run(task) {
      const numbered = { ...task, id: ++nextId } as Numbered<Task>;
      const target = ensureWorker();
      if (!target) return Promise.resolve(options.runHere(numbered));
      return new Promise((settle) => {
        pending.set(numbered.id, { task: numbered, settle });
        // Sending copies the task's texts; that copy gets a task of its own rather than adding to the
        // caller's, which often is already handling another large text, and a long text goes in pieces.
        // Tasks go one after the other, in the order they were asked for.
        sending = sending
          .then(() => sendInPieces((message) => target.postMessage(message), numbered, nextTask))
          .catch(() => {
            // A value the worker cannot be sent (a function, a class's own state) is handled here.
            pending.delete(numbered.id);
            void Promise.resolve(options.runHere(numbered)).then(settle);
          });
      });
    },
  };
}

/**
 * Whether a value holds more text than OFF_THREAD_CHARS, or so many members
 * that writing it out would cost as much. Stops as soon as it knows.
 */
export function isLargeValue(value: unknown): boolean {
  let budget = OFF_THREAD_CHARS;
  // Each member costs at least a few characters of JSON.
  const stack: unknown[] = [value];
  while (stack.length > 0) {
    const next = stack.pop();
    if (typeof next === "string") budget -= next.length + 2;
    else if (typeof next === "object" && next !== null) {
      const members = Array.isArray(next) ? next : Object.values(next);
      budget -= 4 * members.length;
      if (!Array.isArray(next)) for (const key of Object.keys(next)) budget -= key.length;
      for (const member of members) stack.push(member);
    } else budget -= 8;
    if (budget < 0) return true;
  }
  return false;
}
