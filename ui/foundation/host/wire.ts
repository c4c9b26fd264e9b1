import { createOffThreadRunner, isLargeValue, OFF_THREAD_CHARS } from "../workers";
import { runWireTask, runWireTextTask, type WireAnswer, type WireTask } from "./wireTasks";

/*
 * Both transports carry JSON text. A call's arguments are written out and
 * its answer read here: at once when short, by the wire worker when long
 * (a 10 MB response is a 12 MB answer, and its history row a 16 MB call),
 * so the page's thread only copies the text to the worker and the value back.
 */

const wire = createOffThreadRunner<WireTask, WireAnswer>({
  name: "host wire",
  start: () => new Worker(new URL("./wireWorker.ts", import.meta.url), { type: "module", name: "host-wire" }),
  runHere: runWireTask,
});

export type Parsed = { ok: true; value: unknown } | { ok: false };

/** JSON.parse of an answer's text; `{ ok: false }` when it is not JSON. */
export function parseWireText(text: string): Parsed | Promise<Parsed> {
  if (text.length <= OFF_THREAD_CHARS) return toParsed(runWireTextTask({ id: 0, kind: "parse", text }));
  return wire.run({ kind: "parse", text }).then(toParsed);
}

/** JSON.parse of a long answer still in its blob: read and parsed by the worker, so the page never holds its text. */
export function readWireBlob(body: Blob): Promise<Parsed> {
  return wire.run({ kind: "read", body }).then(toParsed);
}

export type ReadBytes = { ok: true; value: Record<string, unknown>; bytes: Uint8Array } | { ok: false };

/**
 * JSON.parse of a long answer's text or blob, with its value's `field` (base64 text) decoded: both by the
 * worker, so the page gets the bytes without the text having crossed its thread.
 */
export function readWireBytes(body: string | Blob, field: string): Promise<ReadBytes> {
  return wire.run({ kind: "bytes", body, field }).then((answer) => (answer.kind === "bytes" && answer.ok ? { ok: true, value: answer.value, bytes: answer.bytes } : { ok: false }));
}

/** JSON.stringify of a call's arguments. */
export function stringifyWireValue(value: unknown): string | Promise<string> {
  if (!isLargeValue(value)) return JSON.stringify(value) ?? "null";
  return wire.run({ kind: "stringify", value }).then((answer) => (answer.kind === "stringify" ? answer.text : "null"));
}

/**
 * A request body: `head`, the value's JSON text and `tail`; a text when
 * short, a blob written by the worker when long.
 */
export function encodeWireBody(head: string, value: unknown, tail: string): string | Promise<Blob> {
  if (!isLargeValue(value)) return head + (JSON.stringify(value) ?? "null") + tail;
  return wire.run({ kind: "encode", head, value, tail }).then((answer) => (answer.kind === "encode" ? answer.body : new Blob()));
}

function toParsed(answer: WireAnswer): Parsed {
  return answer.kind === "parse" && answer.ok ? { ok: true, value: answer.value } : { ok: false };
}
