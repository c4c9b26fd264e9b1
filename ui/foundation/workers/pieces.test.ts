// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { createOffThreadRunner } from "./offThread";
import { createPieceReader, PIECE_CHARS, piecesOf, postInPieces, sendInPieces, textHead, type PieceMessage } from "./pieces";

// What the page receives for an answer: every message the worker posted, read in order.
function roundTrip(answer: { id: number }) {
  const messages: unknown[] = [];
  postInPieces((message) => messages.push(structuredClone(message)), answer);
  const delivered: unknown[] = [];
  const read = createPieceReader<{ id: number }>((whole) => delivered.push(whole));
  for (const message of messages) read(message as PieceMessage);
  return { messages, delivered };
}

const long = (length: number, seed = "a") => Array.from({ length }, (_, index) => String.fromCharCode(seed.charCodeAt(0) + (index % 7))).join("");

describe("answers in pieces", () => {
  it.each([
    ["a short answer goes as it is", { id: 1, kind: "parse", ok: true, value: { body: "short" } }, 1],
    ["a text of exactly the piece size goes whole", { id: 2, kind: "stringify", text: long(PIECE_CHARS) }, 1],
    ["a long text at the top", { id: 3, kind: "stringify", text: long(PIECE_CHARS + 1) }, 3],
    ["a reply's body below two objects", { id: 4, kind: "parse", ok: true, value: { ok: true, value: { status: 200, body: long(2 * PIECE_CHARS + 5, "d"), headers: { a: "b" } } } }, 4],
    ["long columns in a list of rows, beside short ones", { id: 5, kind: "parse", ok: true, value: { ok: true, value: [{ a: long(PIECE_CHARS + 2, "x"), b: 1 }, { a: "s", b: long(3 * PIECE_CHARS, "m") }] } }, 2 + 3 + 1],
    ["a text with surrogate pairs cut at a piece's end", { id: 6, kind: "stringify", text: "😀".repeat(PIECE_CHARS) }, 3],
  ])("%s", (_name, answer, messageCount) => {
    const before = structuredClone(answer);
    const { messages, delivered } = roundTrip(answer);
    expect(messages).toHaveLength(messageCount);
    expect(delivered).toEqual([before]);
    // The worker's own copy (a value it keeps) is left as it was.
    expect(answer).toEqual(before);
    for (const message of messages) {
      const piece = (message as { piece?: string }).piece;
      if (piece !== undefined) expect(piece.length).toBeLessThanOrEqual(PIECE_CHARS);
    }
  });

  it("keeps the answers of several tasks apart and in order", () => {
    const messages: unknown[] = [];
    const first = { id: 1, text: long(PIECE_CHARS + 3, "p") };
    const second = { id: 2, text: long(2 * PIECE_CHARS + 1, "q") };
    postInPieces((message) => messages.push(message), first);
    postInPieces((message) => messages.push(message), second);
    const delivered: unknown[] = [];
    const read = createPieceReader<{ id: number }>((whole) => delivered.push(whole));
    for (const message of messages) read(message as PieceMessage);
    expect(delivered).toEqual([first, second]);
  });
});

describe("tasks in pieces", () => {
  it("sends a task's long texts ahead of it, each piece in a task of its own", async () => {
    const task = { id: 7, kind: "stringify", value: { query: "INSERT", values: ["a", long(2 * PIECE_CHARS + 9, "r"), 3] } };
    const before = structuredClone(task);
    const posted: unknown[] = [];
    let tasks = 0;
    await sendInPieces((message) => posted.push(structuredClone(message)), task, async () => void tasks++);
    // One task for the start, then one after each of the three pieces.
    expect(tasks).toBe(4);
    const delivered: unknown[] = [];
    const read = createPieceReader<{ id: number }>((whole) => delivered.push(whole));
    for (const message of posted) read(message as PieceMessage);
    expect(delivered).toEqual([before]);
    expect(task).toEqual(before);
  });

  it("reaches a worker in the order asked for, and its answers come back whole", async () => {
    // A stand-in worker on the same thread: it reads what the page posts and answers as the real ones do.
    const seen: unknown[] = [];
    const fake = {
      onmessage: null as ((event: { data: unknown }) => void) | null,
      onerror: null,
      terminate() {},
      postMessage(message: unknown) {
        read(structuredClone(message) as PieceMessage);
      },
    };
    const read = createPieceReader<{ id: number; text: string }>((task) => {
      seen.push(task.text.length);
      postInPieces((message) => queueMicrotask(() => fake.onmessage?.({ data: structuredClone(message) })), { id: task.id, text: task.text.toUpperCase() } as { id: number });
    });
    // The runner starts a worker only where the page has them.
    vi.stubGlobal("Worker", class {});
    const runner = createOffThreadRunner<{ text: string }, { id: number; text: string }>({ name: "test", start: () => fake as unknown as Worker, runHere: () => ({ id: 0, text: "here" }) });
    const longText = long(PIECE_CHARS * 2 + 1, "b");
    const answers = await Promise.all([runner.run({ text: longText }), runner.run({ text: "short" })]);
    expect(seen).toEqual([longText.length, 5]);
    expect(answers.map((answer) => answer.text)).toEqual([longText.toUpperCase(), "SHORT"]);
    vi.unstubAllGlobals();
  });
});

describe("texts joined from pieces", () => {
  it("keeps the pieces of a picked answer's texts, for readers that go through them a piece at a time", async () => {
    const text = long(2 * PIECE_CHARS + 5, "k");
    const other = long(PIECE_CHARS + 7, "w");
    const messages: unknown[] = [];
    const answers = [
      { id: 8, kind: "keep", text },
      { id: 9, kind: "flat", text: other },
    ];
    for (const answer of answers) postInPieces((message) => messages.push(structuredClone(message)), answer);
    const delivered: { text: string }[] = [];
    const read = createPieceReader<{ id: number; kind: string; text: string }>((whole) => delivered.push(whole), async () => {}, (answer) => answer.kind === "keep");
    for (const message of messages) read(message as PieceMessage);
    await vi.waitFor(() => expect(delivered).toHaveLength(2));
    const [kept, flat] = delivered.map((answer) => answer.text);
    expect([kept, flat]).toEqual([text, other]);
    const pieces = piecesOf(kept);
    expect(pieces?.map((piece) => piece.length)).toEqual([PIECE_CHARS, PIECE_CHARS, 5]);
    expect(pieces?.join("")).toBe(text);
    expect(textHead(kept, 10)).toBe(text.slice(0, 10));
    // The other answer's text, one of the same length not joined here, and a short one have no pieces.
    expect(piecesOf(flat)).toBeNull();
    expect(piecesOf(long(2 * PIECE_CHARS + 5, "z"))).toBeNull();
    expect(piecesOf("short")).toBeNull();
    expect(textHead("short", 3)).toBe("sho");

    // Sent on to another worker, the text goes in the pieces it came in.
    const posted: unknown[] = [];
    const onward: { id: number; text: string } = { id: 10, text: kept };
    await sendInPieces((message) => posted.push(message), onward, async () => {});
    const sentPieces = posted.filter((message): message is { piece: string } => typeof (message as { piece?: unknown }).piece === "string");
    expect(sentPieces.every((message, index) => message.piece === pieces?.[index])).toBe(true);
    expect(sentPieces).toHaveLength(3);
  });
});
