import { describe, expect, it } from "vitest";
import { createPieceReader, PIECE_CHARS, postInPieces, type PieceMessage } from "./pieces";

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
