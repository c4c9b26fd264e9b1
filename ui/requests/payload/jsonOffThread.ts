import { createOffThreadRunner, OFF_THREAD_CHARS } from "../../foundation/workers";
import { inspectJson, mayBeJson, runJsonTaskInOrder, type JsonInspection, type JsonTask, type JsonTaskAnswer } from "./jsonTasks";

export { OFF_THREAD_CHARS };

type WithoutId<Task> = Task extends unknown ? Omit<Task, "id"> : never;
type TaskWithoutId = WithoutId<JsonTask>;

const worker = createOffThreadRunner<TaskWithoutId, JsonTaskAnswer>({
  name: "JSON",
  start: () => new Worker(new URL("./jsonWorker.ts", import.meta.url), { type: "module", name: "json" }),
  runHere: (task) => runJsonTaskInOrder(task as JsonTask),
  // A response's body, its layout and its history text are read a piece at a time (the code editor's
  // model, the call that writes the row) or only at their start; copying each into one would cost more.
  keepPieces: () => true,
});
const run = (task: TaskWithoutId) => worker.run(task);

let last: { text: string; answer: JsonInspection | Promise<JsonInspection> } | null = null;

// The response the worker read last and still holds, with its body: asked about it, the worker needs
// neither sent again.
let kept: { key: number; response: object; body: string } | null = null;

const textOf = (done: JsonTaskAnswer) => (done.kind === "stringify" ? done.text : null);
const inspectionOf = (done: JsonTaskAnswer) => (done.kind === "inspect" ? done.inspection : null);

/**
 * Whether the text is JSON, its pretty layout and its GraphQL shape: at once
 * for a short text or one that cannot be JSON, else from the worker. The
 * last text's answer is kept, so a view drawn again does not ask again.
 */
export function inspectJsonText(text: string): JsonInspection | Promise<JsonInspection> {
  if (last?.text === text) return last.answer;
  let answer: JsonInspection | Promise<JsonInspection>;
  if (!mayBeJson(text)) answer = inspectJson(text);
  else {
    const held = kept?.body === text ? kept.key : null;
    const asked = held === null ? Promise.resolve(null) : run({ kind: "inspectKeptBody", key: held }).then(inspectionOf);
    answer = asked
      .then(async (inspection) => inspection ?? inspectionOf(await run({ kind: "inspect", text })) ?? inspectJson(text))
      .then((inspection) => {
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
  return run({ kind: "stringify", value }).then((done) => textOf(done) ?? JSON.stringify(value));
}

/**
 * An `execute_request` answer's value from its JSON text, read by the worker,
 * which keeps it: the body's layout and the answer's own JSON text are then
 * written there without the page sending either again.
 */
export async function readResponseJson(json: string | Blob): Promise<unknown> {
  const done = await run({ kind: "readResponse", json });
  if (done.kind !== "readResponse" || !done.ok) throw "The host answered execute_request with a reply of unknown shape";
  const response = done.value;
  if (typeof response === "object" && response !== null) {
    const body = (response as { body?: unknown }).body;
    kept = { key: done.id, response, body: typeof body === "string" ? body : "" };
  }
  return response;
}

/**
 * JSON.stringify of a response: from the worker's copy when it still holds
 * this one, so the page sends nothing, else as stringifyJsonOffThread.
 */
export function stringifyResponse(response: { body?: unknown }): string | Promise<string> {
  const longText = typeof response.body === "string" ? response.body : "";
  if (kept?.response !== response) return stringifyJsonOffThread(response, longText);
  return run({ kind: "stringifyKept", key: kept.key }).then((done) => textOf(done) ?? stringifyJsonOffThread(response, longText));
}
