import { inspectJson, runJsonTask, type JsonInspection, type JsonTask, type JsonTaskAnswer } from "./jsonTasks";

/** Below this many characters a text is handled at once: the hop to the worker would cost more. */
export const OFF_THREAD_CHARS = 256 * 1024;

type Pending = (answer: JsonTaskAnswer) => void;

let worker: Worker | null = null;
// A worker that could not start or failed: everything is done on the page from then on.
let workerFailed = false;
let nextId = 0;
const pending = new Map<number, { task: JsonTask; settle: Pending }>();

function ensureWorker(): Worker | null {
  if (worker || workerFailed) return worker;
  if (typeof Worker === "undefined") {
    workerFailed = true;
    return null;
  }
  try {
    worker = new Worker(new URL("./jsonWorker.ts", import.meta.url), { type: "module", name: "json" });
  } catch {
    workerFailed = true;
    return null;
  }
  worker.onmessage = (event: MessageEvent<JsonTaskAnswer>) => {
    const entry = pending.get(event.data.id);
    pending.delete(event.data.id);
    entry?.settle(event.data);
  };
  worker.onerror = () => {
    console.error("[korvane] the JSON worker failed; large bodies are laid out on the page");
    workerFailed = true;
    worker?.terminate();
    worker = null;
    for (const { task, settle } of pending.values()) settle(runJsonTask(task));
    pending.clear();
  };
  return worker;
}

type TaskWithoutId = { kind: "inspect"; text: string } | { kind: "stringify"; value: unknown };

function run(task: TaskWithoutId): Promise<JsonTaskAnswer> {
  const full = { ...task, id: ++nextId } as JsonTask;
  const target = ensureWorker();
  if (!target) return Promise.resolve(runJsonTask(full));
  return new Promise((settle) => {
    pending.set(full.id, { task: full, settle });
    target.postMessage(full);
  });
}

// JSON.parse refuses at once a text whose first character cannot start a value.
const JSON_START = /^[\s]*[[{"\d\-tfn]/;

let last: { text: string; answer: JsonInspection | Promise<JsonInspection> } | null = null;

/**
 * Whether the text is JSON, its pretty layout and its GraphQL shape: at once
 * for a short text or one that cannot be JSON, else from the worker. The
 * last text's answer is kept, so a view drawn again does not ask again.
 */
export function inspectJsonText(text: string): JsonInspection | Promise<JsonInspection> {
  if (last?.text === text) return last.answer;
  let answer: JsonInspection | Promise<JsonInspection>;
  if (text.length <= OFF_THREAD_CHARS || !JSON_START.test(text.slice(0, 64))) answer = inspectJson(text);
  else {
    answer = run({ kind: "inspect", text }).then((done) => {
      const inspection = (done as Extract<JsonTaskAnswer, { kind: "inspect" }>).inspection;
      if (last?.text === text) last.answer = inspection;
      return inspection;
    });
  }
  last = { text, answer };
  return answer;
}

/** JSON.stringify of a value holding a long text, written by the worker. */
export function stringifyJsonOffThread(value: unknown, longText: string): string | Promise<string> {
  if (longText.length <= OFF_THREAD_CHARS) return JSON.stringify(value);
  return run({ kind: "stringify", value }).then((done) => (done as Extract<JsonTaskAnswer, { kind: "stringify" }>).text);
}
