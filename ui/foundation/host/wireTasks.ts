// Reading and writing the JSON text of host calls, the same on either side of the wire worker.
import { base64ToBytes } from "./base64";

/**
 * `parse` reads a text, `read` a blob's text; `stringify` writes a value;
 * `encode` writes `head`, the value's JSON text and `tail` into a blob, a
 * request body ready to send; `bytes` reads a text or blob as `parse` does
 * and decodes its value's `field`, base64 text, to bytes.
 */
export type WireTask =
  | { kind: "parse"; text: string }
  | { kind: "read"; body: Blob }
  | { kind: "stringify"; value: unknown }
  | { kind: "encode"; head: string; value: unknown; tail: string }
  | { kind: "bytes"; body: string | Blob; field: string };

export type WireAnswer =
  | { id: number; kind: "parse"; ok: true; value: unknown }
  | { id: number; kind: "parse"; ok: false }
  | { id: number; kind: "stringify"; text: string }
  | { id: number; kind: "encode"; body: Blob }
  | { id: number; kind: "bytes"; ok: true; value: Record<string, unknown>; bytes: Uint8Array }
  | { id: number; kind: "bytes"; ok: false };

type Numbered = WireTask & { id: number };

/** Every task but `read` and `bytes`, which may wait for a blob. */
export function runWireTextTask(task: Exclude<Numbered, { kind: "read" | "bytes" }>): WireAnswer {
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
  if (task.kind === "bytes") return readBytesField(task);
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

async function readBytesField(task: Extract<Numbered, { kind: "bytes" }>): Promise<WireAnswer> {
  const failed = { id: task.id, kind: "bytes", ok: false } as const;
  const parsed = runWireTextTask({ id: task.id, kind: "parse", text: typeof task.body === "string" ? task.body : await task.body.text() });
  if (parsed.kind !== "parse" || !parsed.ok || typeof parsed.value !== "object" || parsed.value === null) return failed;
  const value = parsed.value as Record<string, unknown>;
  const text = value[task.field];
  if (typeof text !== "string") return failed;
  try {
    const bytes = base64ToBytes(text);
    // The text is not sent back: the bytes stand for it.
    delete value[task.field];
    return { id: task.id, kind: "bytes", ok: true, value, bytes };
  } catch {
    return failed;
  }
}

/** What an answer hands over rather than copies: decoded bytes, which are the worker's own. */
export function transferOf(answer: WireAnswer): Transferable[] {
  return answer.kind === "bytes" && answer.ok ? [answer.bytes.buffer as ArrayBuffer] : [];
}
