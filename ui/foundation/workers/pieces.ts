/*
 * A worker's answer holding a long text (a 20 MB pretty layout, a 12 MB
 * reply) took the page's thread for a tenth of a second or more while the
 * page read it in, in one message. Texts longer than PIECE_CHARS travel
 * instead in pieces, a message each and read in a short task each, ahead of
 * the answer that names where they go; the page joins a text's pieces
 * without copying them.
 */

/** The longest text one message carries. */
export const PIECE_CHARS = 1 << 20;

// Answers hold their long texts near the top: a reply's body, a row's column in a list of rows.
const SEARCH_DEPTH = 5;

type Path = readonly (string | number)[];

/** What the worker posts for an answer with long texts: each piece, then the answer with "" in their place. */
export type PieceMessage = { id: number; piece: string } | { id: number; pieced: unknown; texts: { path: Path; pieces: number }[] };

/** Posts the answer; each long text in it goes ahead in pieces. The answer itself is left as it was. */
export function postInPieces(post: (message: unknown) => void, answer: { id: number }): void {
  const texts: { path: Path; pieces: number }[] = [];
  const stripped = strip(answer, [], texts, (piece) => post({ id: answer.id, piece }));
  post(texts.length === 0 ? answer : { id: answer.id, pieced: stripped, texts });
}

// A copy of the value with its long texts posted and left out: only what holds one is copied.
function strip(value: unknown, path: (string | number)[], texts: { path: Path; pieces: number }[], post: (piece: string) => void): unknown {
  if (typeof value === "string") {
    if (value.length <= PIECE_CHARS) return value;
    let pieces = 0;
    for (let start = 0; start < value.length; start += PIECE_CHARS, pieces++) post(value.slice(start, start + PIECE_CHARS));
    texts.push({ path: [...path], pieces });
    return "";
  }
  if (typeof value !== "object" || value === null || path.length >= SEARCH_DEPTH || !(Array.isArray(value) || Object.getPrototypeOf(value) === Object.prototype)) return value;
  let copy: Record<string | number, unknown> | unknown[] | null = null;
  const entries: [string | number, unknown][] = Array.isArray(value) ? value.map((member, index) => [index, member]) : Object.entries(value);
  for (const [key, member] of entries) {
    path.push(key);
    const kept = strip(member, path, texts, post);
    path.pop();
    if (kept === member) continue;
    copy ??= Array.isArray(value) ? [...value] : { ...value };
    (copy as Record<string | number, unknown>)[key] = kept;
  }
  return copy ?? value;
}

/**
 * The page's side: takes each message a worker posted through postInPieces
 * and hands on each answer whole, once its last message is in.
 */
export function createPieceReader<Answer extends { id: number }>(deliver: (answer: Answer) => void): (message: Answer | PieceMessage) => void {
  const waiting = new Map<number, string[]>();
  return (message) => {
    if ("piece" in message) {
      let pieces = waiting.get(message.id);
      if (!pieces) waiting.set(message.id, (pieces = []));
      pieces.push(message.piece);
      return;
    }
    if (!("pieced" in message)) return deliver(message as Answer);
    const pieces = waiting.get(message.id) ?? [];
    waiting.delete(message.id);
    let next = 0;
    for (const { path, pieces: count } of message.texts) {
      // Joined by +, which links the pieces rather than copying them.
      let text = "";
      for (const end = next + count; next < end; next++) text += pieces[next];
      place(message.pieced, path, text);
    }
    deliver(message.pieced as Answer);
  };
}

function place(root: unknown, path: Path, text: string): void {
  let at = root as Record<string | number, unknown>;
  for (const key of path.slice(0, -1)) at = at[key] as Record<string | number, unknown>;
  at[path[path.length - 1]] = text;
}
