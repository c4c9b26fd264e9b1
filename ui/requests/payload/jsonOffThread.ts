import { createOffThreadRunner, OFF_THREAD_CHARS } from "../../foundation/workers";
import { inspectJson, runJsonTask, type JsonInspection, type JsonTask, type JsonTaskAnswer } from "./jsonTasks";

export { OFF_THREAD_CHARS };

type TaskWithoutId = { kind: "inspect"; text: string } | { kind: "stringify"; value: unknown };

const worker = createOffThreadRunner<TaskWithoutId, JsonTaskAnswer>({
  name: "JSON",
  start: () => new Worker(new URL("./jsonWorker.ts", import.meta.url), { type: "module", name: "json" }),
  runHere: (task) => runJsonTask(task as JsonTask),
});
const run = (task: TaskWithoutId) => worker.run(task);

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
