// Reading and writing the JSON text of host calls, the same on either side of the wire worker.

/**
 * `parse` reads a text, `read` a blob's text; `stringify` writes a value;
 * `encode` writes `head`, the value's JSON text and `tail` into a blob, a
 * request body ready to send.
 */
export type WireTask =
  | { kind: "parse"; text: string }
  | { kind: "read"; body: Blob }
  | { kind: "stringify"; value: unknown }
  | { kind: "encode"; head: string; value: unknown; tail: string };

export type WireAnswer =
  | { id: number; kind: "parse"; ok: true; value: unknown }
  | { id: number; kind: "parse"; ok: false }
  | { id: number; kind: "stringify"; text: string }
  | { id: number; kind: "encode"; body: Blob };

type Numbered = WireTask & { id: number };

/** Every task but `read`, which waits for its blob. */
export function runWireTextTask(task: Exclude<Numbered, { kind: "read" }>): WireAnswer {
  if (task.kind === "stringify") return { id: task.id, kind: "stringify", text: JSON.stringify(task.value) ?? "null" };
  // A blob, because a browser's fetch copies a text or byte body on the calling thread (seconds for
  // 16 MB) and a blob's not at all; a blob also crosses from the worker without a copy.
  if (task.kind === "encode") return { id: task.id, kind: "encode", body: utf8Blob(task.head + (JSON.stringify(task.value) ?? "null") + task.tail) };
  try {
    return { id: task.id, kind: "parse", ok: true, value: JSON.parse(task.text) as unknown };
  } catch {
    return { id: task.id, kind: "parse", ok: false };
  }
}

export function runWireTask(task: Numbered): WireAnswer | Promise<WireAnswer> {
  if (task.kind === "read") return task.body.text().then((text) => runWireTextTask({ id: task.id, kind: "parse", text }));
  return runWireTextTask(task);
}

/**
 * The text's UTF-8 bytes as a JSON blob. chromium makes a text part of a blob
 * UTF-8 a character at a time (90 ms for 15 MB); `encodeInto` does it in
 * under half that, and the blob then takes the bytes in one copy.
 */
function utf8Blob(text: string): Blob {
  const encoder = new TextEncoder();
  // Enough when every character is ASCII; otherwise the rest is written after, at most 3 bytes a unit.
  let bytes = new Uint8Array(text.length);
  const first = encoder.encodeInto(text, bytes);
  let written = first.written;
  if (first.read < text.length) {
    const whole = new Uint8Array(written + (text.length - first.read) * 3);
    whole.set(bytes.subarray(0, written));
    written += encoder.encodeInto(text.slice(first.read), whole.subarray(written)).written;
    bytes = whole;
  }
  return new Blob([bytes.subarray(0, written)], { type: "application/json" });
}
