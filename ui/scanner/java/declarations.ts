// Finders for Java declarations in comment-blanked text. Each gives exactly
// the matches of a plain regular expression over the same text (named above
// each finder), but in one pass: the plain forms backtrack over runs of
// blanks (a blanked comment is one) or try every later start again, which
// turns a large file into minutes of matching.

import { isJavaSpace as isSpace, isTypeChar, isWordChar } from "./chars";

export interface MemberMatch {
  /** Where the access modifier starts. */
  start: number;
  /** Just past the "(", "=" or ";" that ends the declaration's head. */
  end: number;
  /** The declared type as the plain pattern captures it (not trimmed). */
  type: string;
  name: string;
}

type Modifier = "public" | "protected" | "private";
const MODIFIERS: readonly Modifier[] = ["public", "protected", "private"];

interface MemberShape {
  /** The characters that may end the head. */
  terminators: string;
  /** The optional keywords after the modifier, in pattern order. */
  optional: readonly string[];
}

const METHOD_SHAPE: MemberShape = { terminators: "(", optional: ["static"] };
const FIELD_SHAPE: MemberShape = { terminators: "=;", optional: ["static", "final"] };

function modifierAt(text: string, index: number): Modifier | undefined {
  return MODIFIERS.find((modifier) => text.startsWith(modifier, index));
}

/**
 * The members of a shape, as the pattern
 * `(?:public|protected|private)\s+(?:static\s+)?([\w.<>,?[\]\s]+?)\s+(\w+)\s*\(` (methods) or
 * `(?:private|protected|public)\s+(?:static\s+)?(?:final\s+)?([\w.<>,?[\]\s]+?)\s+(\w+)\s*(?:=|;)` (fields)
 * matches them globally. Between the modifier and the terminator only type
 * characters may stand, so the head ends where the run of type characters
 * ends; the name is that run's last word, and the type what the lazy group
 * keeps when the greedy blanks and keywords before it give back in order.
 */
function findMembers(text: string, shape: MemberShape, from = 0, to = text.length): MemberMatch[] {
  // runEnd[i]: the end of the run of type characters that starts at i (computed right to left).
  const length = to;
  // Where the run of type characters from a position ends. Runs are looked up
  // at growing positions, and every position inside a run shares its end.
  let runStart = -1;
  let runStop = -1;
  const runEnd = (index: number) => {
    if (index >= runStart && index < runStop) return runStop;
    let end = index;
    while (end < length && isTypeChar(text.charCodeAt(end))) end++;
    if (end > index) {
      runStart = index;
      runStop = end;
    }
    return end;
  };

  const tails = new Map<number, { nameStart: number; spaceStart: number } | null>();
  const tailOf = (end: number) => {
    if (tails.has(end)) return tails.get(end)!;
    let index = end;
    while (index > from && isSpace(text.charCodeAt(index - 1))) index--;
    const nameEnd = index;
    while (index > from && isWordChar(text.charCodeAt(index - 1))) index--;
    const nameStart = index;
    let tail: { nameStart: number; spaceStart: number } | null = null;
    if (nameStart < nameEnd && nameStart > from && isSpace(text.charCodeAt(nameStart - 1))) {
      while (index > from && isSpace(text.charCodeAt(index - 1))) index--;
      tail = { nameStart, spaceStart: index };
    }
    tails.set(end, tail);
    return tail;
  };

  const found: MemberMatch[] = [];
  let position = from;
  while (position < length) {
    // Every modifier starts with "p".
    const modifier = text.charCodeAt(position) === 0x70 ? modifierAt(text, position) : undefined;
    if (modifier === undefined) {
      position++;
      continue;
    }
    const afterModifier = position + modifier.length;
    const end = afterModifier < length ? runEnd(afterModifier) : length;
    const tail = end < length && shape.terminators.includes(text[end]) && afterModifier < end && isSpace(text.charCodeAt(afterModifier)) ? tailOf(end) : null;
    const typeStart = tail ? firstTypeStart(text, afterModifier, tail.nameStart, shape.optional) : undefined;
    if (tail && typeStart !== undefined) {
      const typeEnd = Math.max(tail.spaceStart, typeStart + 1);
      found.push({ start: position, end: end + 1, type: text.slice(typeStart, typeEnd), name: text.slice(tail.nameStart, textWordEnd(text, tail.nameStart)) });
      position = end + 1;
    } else {
      position++;
    }
  }
  return found;
}

function textWordEnd(text: string, start: number): number {
  let index = start;
  while (index < text.length && isWordChar(text.charCodeAt(index))) index++;
  return index;
}

/**
 * Where the lazy type group starts on the first path that succeeds, trying
 * the pattern's choices in its own order: the modifier's blanks longest first,
 * each optional keyword taken before it is left out, its blanks longest
 * first. A start succeeds when at least one character and then a blank are
 * left before the name.
 */
function firstTypeStart(text: string, afterModifier: number, nameStart: number, optional: readonly string[]): number | undefined {
  const fits = (start: number) => start <= nameStart - 2;
  const spaceRun = (start: number) => {
    let index = start;
    while (index < nameStart && isSpace(text.charCodeAt(index))) index++;
    return index - start;
  };
  // Tries the optional keywords from `keyword` on at `start`, in order; answers the first start that fits.
  const tryKeywords = (start: number, keyword: number): number | undefined => {
    if (keyword === optional.length) return fits(start) ? start : undefined;
    const word = optional[keyword];
    if (text.startsWith(word, start)) {
      const blanks = spaceRun(start + word.length);
      for (let taken = blanks; taken >= 1; taken--) {
        const found = tryKeywords(start + word.length + taken, keyword + 1);
        if (found !== undefined) return found;
        // With fewer blanks the next keyword cannot start, so only the type's start moves.
      }
    }
    return tryKeywords(start, keyword + 1);
  };
  const blanks = spaceRun(afterModifier);
  for (let taken = blanks; taken >= 1; taken--) {
    const found = tryKeywords(afterModifier + taken, 0);
    if (found !== undefined) return found;
  }
  return undefined;
}

/** Method heads, as `(?:public|protected|private)\s+(?:static\s+)?([\w.<>,?[\]\s]+?)\s+(\w+)\s*\(` finds them. */
export function findMethodHeads(text: string, from = 0, to = text.length): MemberMatch[] {
  return findMembers(text, METHOD_SHAPE, from, to);
}

/** Field declarations, as `(?:private|protected|public)\s+(?:static\s+)?(?:final\s+)?([\w.<>,?[\]\s]+?)\s+(\w+)\s*(?:=|;)` finds them. */
export function findFieldDeclarations(text: string, from = 0, to = text.length): MemberMatch[] {
  return findMembers(text, FIELD_SHAPE, from, to);
}

export interface ClassMatch {
  start: number;
  name: string;
  /** The position of the "{" that opens the body. */
  brace: number;
}

/**
 * Class heads followed by their body's "{", as
 * `(?:public\s+|protected\s+|private\s+)?(?:abstract\s+|final\s+)?class\s+(\w+)\b[^{]*\{` finds them
 * (the controller reader), or with `(?:final\s+|abstract\s+)` and `\s*` in place of `\b` (the model
 * index; the same matches, since the name is a whole word either way). The search goes on after each
 * "{", so classes nested in a body are found too. With no "{" after a head, no later head has one either.
 */
export function findClassHeads(text: string): ClassMatch[] {
  const heads = /(?:public\s+|protected\s+|private\s+)?(?:abstract\s+|final\s+)?class\s+(\w+)\b/g;
  const found: ClassMatch[] = [];
  for (let head = heads.exec(text); head; head = heads.exec(text)) {
    const brace = text.indexOf("{", head.index + head[0].length);
    if (brace === -1) break;
    found.push({ start: head.index, name: head[1], brace });
    heads.lastIndex = brace + 1;
  }
  return found;
}

/**
 * The first index of `char` at or after a position, for positions that only
 * grow: heads that fail are retried one character on, and each would search
 * the same stretch again.
 */
function nextIndexFinder(text: string, char: string): (from: number) => number {
  let searchedFrom = Number.POSITIVE_INFINITY;
  let found = -1;
  return (from) => {
    if (!(from >= searchedFrom && (found === -1 || found >= from))) {
      searchedFrom = from;
      found = text.indexOf(char, from);
    }
    return found;
  };
}

export interface RecordMatch {
  name: string;
  components: string;
}

/**
 * Record declarations, as
 * `(?:public\s+|protected\s+|private\s+)?record\s+(\w+)\s*\(([^)]*)\)\s*(?:implements\s+[^{]+)?\{` finds them:
 * the components run to the first ")"; then blanks and "{", or "implements", a blank and at least one
 * more character before the next "{".
 */
export function findRecords(text: string): RecordMatch[] {
  const heads = /(?:public\s+|protected\s+|private\s+)?record\s+(\w+)\s*\(/g;
  const nextClose = nextIndexFinder(text, ")");
  const nextBrace = nextIndexFinder(text, "{");
  const found: RecordMatch[] = [];
  for (let head = heads.exec(text); head; head = heads.exec(text)) {
    const open = head.index + head[0].length;
    const close = nextClose(open);
    if (close === -1) break;
    let index = close + 1;
    while (index < text.length && isSpace(text.charCodeAt(index))) index++;
    let brace = -1;
    if (text[index] === "{") {
      brace = index;
    } else if (text.startsWith("implements", index) && isSpace(text.charCodeAt(index + "implements".length))) {
      const next = nextBrace(index + "implements".length);
      if (next >= index + "implements".length + 2) brace = next;
    }
    if (brace === -1) {
      heads.lastIndex = head.index + 1;
      continue;
    }
    found.push({ name: head[1], components: text.slice(open, close) });
    heads.lastIndex = brace + 1;
  }
  return found;
}
