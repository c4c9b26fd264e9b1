import { OFF_THREAD_CHARS, textHead } from "../../foundation/workers";
import { isGraphqlShapedValue, parseJson, prettyJson } from "./jsonText";

/** What the response view needs to know of a body before showing it. */
export interface JsonInspection {
  isJson: boolean;
  /** The text laid out by `prettyJson`; null when it is not JSON. */
  pretty: string | null;
  /** It parses to an object, not a list, holding `data` or `errors`. */
  graphqlShaped: boolean;
}

/*
 * `inspect` and `stringify` take their text or value along. `readResponse`
 * parses an `execute_request` answer's JSON text and keeps the value; the
 * `…Kept` tasks then work on that value, named by the id of the task that
 * read it, without the page sending its body again. Only the newest value
 * read is kept; a task naming an older one is answered `gone`.
 */
export type JsonTask =
  | { id: number; kind: "inspect"; text: string }
  | { id: number; kind: "stringify"; value: unknown }
  | { id: number; kind: "readResponse"; json: string | Blob }
  | { id: number; kind: "inspectKeptBody"; key: number }
  | { id: number; kind: "stringifyKept"; key: number };

export type JsonTaskAnswer =
  | { id: number; kind: "inspect"; inspection: JsonInspection }
  | { id: number; kind: "stringify"; text: string }
  | { id: number; kind: "readResponse"; ok: true; value: unknown }
  | { id: number; kind: "readResponse"; ok: false }
  | { id: number; kind: "gone" };

export function inspectJson(text: string): JsonInspection {
  const parsed = parseJson(text);
  if (!parsed.ok) return { isJson: false, pretty: null, graphqlShaped: false };
  return { isJson: true, pretty: prettyJson(text), graphqlShaped: isGraphqlShapedValue(parsed.value) };
}

// JSON.parse refuses at once a text whose first character cannot start a value.
const JSON_START = /^[\s]*[[{"\d\-tfn]/;

/** Whether the page hands the text to the worker to inspect: long, and JSON as far as its start tells. */
export function mayBeJson(text: string): boolean {
  return text.length > OFF_THREAD_CHARS && JSON_START.test(textHead(text, 64));
}

// The value read last, and the inspection of its body once made ahead of the page's asking.
let kept: { key: number; value: unknown; inspection?: JsonInspection } | null = null;

function bodyOf(value: unknown): string {
  const body = typeof value === "object" && value !== null ? (value as { body?: unknown }).body : undefined;
  return typeof body === "string" ? body : "";
}

async function runJsonTask(task: JsonTask): Promise<JsonTaskAnswer> {
  switch (task.kind) {
    case "inspect":
      return { id: task.id, kind: "inspect", inspection: inspectJson(task.text) };
    case "stringify":
      return { id: task.id, kind: "stringify", text: JSON.stringify(task.value) };
    case "readResponse": {
      kept = null;
      try {
        const value: unknown = JSON.parse(typeof task.json === "string" ? task.json : await task.json.text());
        kept = { key: task.id, value };
        return { id: task.id, kind: "readResponse", ok: true, value };
      } catch {
        return { id: task.id, kind: "readResponse", ok: false };
      }
    }
    case "inspectKeptBody": {
      if (kept?.key !== task.key) return { id: task.id, kind: "gone" };
      const inspection = kept.inspection ?? inspectJson(bodyOf(kept.value));
      // Once handed over, the page holds it.
      delete kept.inspection;
      return { id: task.id, kind: "inspect", inspection };
    }
    case "stringifyKept":
      if (kept?.key !== task.key) return { id: task.id, kind: "gone" };
      return { id: task.id, kind: "stringify", text: JSON.stringify(kept.value) };
  }
}

let queue: Promise<unknown> = Promise.resolve();

/**
 * Inspects the body of the value read last before the page asks, as it will for every body it would
 * hand here: the worker lays it out while the page takes in the response, not after.
 */
export function inspectKeptBodyAhead(): void {
  queue = queue
    .then(() => {
      if (kept && kept.inspection === undefined && mayBeJson(bodyOf(kept.value))) kept.inspection = inspectJson(bodyOf(kept.value));
    })
    // A layout that cannot be made here (a text too long for the engine) is made when asked, and fails there.
    .catch(() => undefined);
}

/**
 * The same functions on either side of the worker, so its answers are
 * exactly the page's; one task at a time, in the order they came, so a task
 * on a kept value finds the value read before it.
 */
export function runJsonTaskInOrder(task: JsonTask): Promise<JsonTaskAnswer> {
  const answer = queue.then(() => runJsonTask(task));
  queue = answer.catch(() => undefined);
  return answer;
}
