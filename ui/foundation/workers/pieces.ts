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

interface LongTexts {
  /** The message with "" in place of each long text; only what holds one is copied. */
  stripped: unknown;
  texts: { path: Path; pieces: string[] }[];
}

/** The long texts of a message, cut into pieces, looked for in at most `budget` of its values. */
function splitLongTexts(message: unknown, budget = Infinity): LongTexts {
  const texts: { path: Path; pieces: string[] }[] = [];
  let left = budget;
  const strip = (value: unknown, path: (string | number)[]): unknown => {
    if (--left < 0) return value;
    if (typeof value === "string") {
      if (value.length <= PIECE_CHARS) return value;
      // A text joined here from pieces goes on in them: slicing it would first copy it into one.
      const known = piecesOf(value);
      const pieces: string[] = known ? [...known] : [];
      if (!known) for (let start = 0; start < value.length; start += PIECE_CHARS) pieces.push(value.slice(start, start + PIECE_CHARS));
      texts.push({ path: [...path], pieces });
      return "";
    }
    if (typeof value !== "object" || value === null || path.length >= SEARCH_DEPTH || !(Array.isArray(value) || Object.getPrototypeOf(value) === Object.prototype)) return value;
    let copy: Record<string | number, unknown> | unknown[] | null = null;
    const keys: (string | number)[] = Array.isArray(value) ? value.map((_, index) => index) : Object.keys(value);
    for (const key of keys) {
      const member = (value as Record<string | number, unknown>)[key];
      path.push(key);
      const kept = strip(member, path);
      path.pop();
      if (kept === member) continue;
      copy ??= Array.isArray(value) ? [...value] : { ...value };
      (copy as Record<string | number, unknown>)[key] = kept;
    }
    return copy ?? value;
  };
  return { stripped: strip(message, []), texts };
}

const piecedMessage = (id: number, { stripped, texts }: LongTexts): PieceMessage => ({ id, pieced: stripped, texts: texts.map(({ path, pieces }) => ({ path, pieces: pieces.length })) });

/** Posts the answer; each long text in it goes ahead in pieces. The answer itself is left as it was. */
export function postInPieces(post: (message: unknown) => void, answer: { id: number }): void {
  const split = splitLongTexts(answer);
  if (split.texts.length === 0) return post(answer);
  for (const { pieces } of split.texts) for (const piece of pieces) post({ id: answer.id, piece });
  post(piecedMessage(answer.id, split));
}

// The page looks for long texts in this many of a task's values at most: a task is a call's arguments or
// a value to write out, whose long texts sit near the top, and the rest goes whole.
const PAGE_BUDGET = 4096;

/**
 * The page's side of postInPieces, for a task sent to a worker: the task and each of its pieces is posted
 * in a task of its own (`between` waits for the next), so copying a 50 MB text does not hold the page.
 */
export async function sendInPieces(post: (message: unknown) => void, task: { id: number }, between: () => Promise<void>): Promise<void> {
  await between();
  const split = splitLongTexts(task, PAGE_BUDGET);
  if (split.texts.length === 0) return post(task);
  for (const { pieces } of split.texts) {
    for (const piece of pieces) {
      post({ id: task.id, piece });
      await between();
    }
  }
  post(piecedMessage(task.id, split));
}

/**
 * The receiving side, of a worker's answers or of a worker's tasks: takes each
 * message posted by postInPieces or sendInPieces and hands on each whole,
 * once its last message is in. With `between`, a joined text is made one
 * (a single copy, which its first reader would make anyway, wherever that
 * is) in the task of its last message, and handed on in the next task; the
 * answers are handed on in the order they came. The texts of an answer that
 * `keepPieces` picks stay linked pieces instead, and their pieces known
 * (piecesOf): a reader that goes through such a text a piece at a time (the
 * code editor's model of a long layout) never has it copied into one.
 */
export function createPieceReader<Answer extends { id: number }>(
  deliver: (answer: Answer) => void,
  between?: () => Promise<void>,
  keepPieces?: (answer: Answer) => boolean,
): (message: Answer | PieceMessage) => void {
  const waiting = new Map<number, string[]>();
  let order: Promise<void> = Promise.resolve();
  const hand = (answer: Answer, joined: boolean) => {
    if (!between) return deliver(answer);
    order = order.then(async () => {
      if (joined) await between();
      deliver(answer);
    });
  };
  return (message) => {
    if ("piece" in message) {
      let pieces = waiting.get(message.id);
      if (!pieces) waiting.set(message.id, (pieces = []));
      pieces.push(message.piece);
      return;
    }
    if (!("pieced" in message)) return hand(message as Answer, false);
    const pieces = waiting.get(message.id) ?? [];
    waiting.delete(message.id);
    let next = 0;
    const kept = keepPieces?.(message.pieced as Answer) ?? false;
    for (const { path, pieces: count } of message.texts) {
      // Joined by +, which links the pieces rather than copying them.
      const own = pieces.slice(next, next + count);
      next += count;
      let text = "";
      for (const piece of own) text += piece;
      if (kept) remember(text, own);
      // Reading a character makes the engine copy the linked pieces into one text, here rather than later.
      else if (between) text.charCodeAt(0);
      place(message.pieced, path, text);
    }
    hand(message.pieced as Answer, true);
  };
}

function place(root: unknown, path: Path, text: string): void {
  let at = root as Record<string | number, unknown>;
  for (const key of path.slice(0, -1)) at = at[key] as Record<string | number, unknown>;
  at[path[path.length - 1]] = text;
}

// The last joined texts kept as pieces, with their pieces. Texts are compared by identity first, so finding
// one costs nothing; a text of another length is told apart at once.
const KNOWN_JOINED = 3;
const joined: { text: string; pieces: readonly string[] }[] = [];

function remember(text: string, pieces: readonly string[]): void {
  joined.unshift({ text, pieces });
  joined.length = Math.min(joined.length, KNOWN_JOINED);
}

/** The pieces a text was joined from by a piece reader, in order; null for any other text. */
export function piecesOf(text: string): readonly string[] | null {
  for (const entry of joined) if (entry.text.length === text.length && entry.text === text) return entry.pieces;
  return null;
}

/** The text's first `count` characters, taken from its first piece when it was joined from pieces. */
export function textHead(text: string, count: number): string {
  const first = piecesOf(text)?.[0];
  return first !== undefined && first.length >= count ? first.slice(0, count) : text.slice(0, count);
}
