import { decodeUtf8 } from "../format";

export const MAX_DIFF_LINES = 4000;
const CONTEXT_LINES = 3;
const BINARY_PROBE_BYTES = 8000;

export type FileDiffBadge = "MODIFIED" | "UNTRACKED" | "ADDED" | "DELETED" | "RENAMED";

export interface FileDiffInput {
  path: string;
  absolutePath: string;
  staged: boolean;
  status: string;
  oldText: string | Uint8Array;
  newText: string | Uint8Array;
  binary?: boolean;
}

export interface DiffLine {
  kind: "context" | "add" | "del";
  oldLine: number | null;
  newLine: number | null;
  text: string;
  /** The last line of its text, with no line break after it. */
  noNewlineAtEnd?: true;
}

export interface DiffHunk {
  oldStart: number;
  oldCount: number;
  newStart: number;
  newCount: number;
  header: string;
  lines: DiffLine[];
}

export interface FileDiff {
  path: string;
  absolutePath: string;
  staged: boolean;
  status: string;
  badge: FileDiffBadge;
  binary: boolean;
  hunks: DiffHunk[];
  oldText: string | Uint8Array;
  newText: string | Uint8Array;
}

function isBinary(side: string | Uint8Array): boolean {
  if (typeof side === "string") return side.includes("\u0000");
  return side.subarray(0, BINARY_PROBE_BYTES).includes(0);
}

const isEmpty = (side: string | Uint8Array) => side.length === 0;

function badgeOf(status: string, oldText: string | Uint8Array, newText: string | Uint8Array): FileDiffBadge {
  switch (status) {
    case "untracked":
      return "UNTRACKED";
    case "added":
      return "ADDED";
    case "deleted":
      return "DELETED";
    case "renamed":
      return "RENAMED";
  }
  if (isEmpty(oldText) && !isEmpty(newText)) return "ADDED";
  if (!isEmpty(oldText) && isEmpty(newText)) return "DELETED";
  return "MODIFIED";
}

// A carriage return before a line feed belongs to the break; a text that ends
// with a break has an empty last line.
interface TextLines {
  lines: string[];
  /** Whether the last line ends without a line break. */
  unterminated: boolean;
}

/** Lines as git counts them: a final line break ends the last line and starts none. */
function splitLines(text: string): TextLines {
  if (text === "") return { lines: [], unterminated: false };
  const lines = text.split(/\r?\n/);
  const unterminated = lines.at(-1) !== "";
  if (!unterminated) lines.pop();
  return { lines, unterminated };
}

/**
 * What the walk compares: a last line without its break differs from the
 * same text with one, so adding or removing the final break is a change.
 * Texts holding NUL are binary and never get here.
 */
const comparedLines = ({ lines, unterminated }: TextLines, count: number): string[] =>
  unterminated && count === lines.length ? [...lines.slice(0, -1), `${lines.at(-1)}\u0000`] : lines.slice(0, count);

function hunk(lines: DiffLine[]): DiffHunk {
  const oldSide = lines.filter((line) => line.kind !== "add");
  const newSide = lines.filter((line) => line.kind !== "del");
  const oldStart = oldSide[0]?.oldLine ?? 0;
  const newStart = newSide[0]?.newLine ?? 0;
  return {
    oldStart,
    oldCount: oldSide.length,
    newStart,
    newCount: newSide.length,
    header: `@@ -${oldStart},${oldSide.length} +${newStart},${newSide.length} @@`,
    lines,
  };
}

function walk(oldLines: string[], newLines: string[], oldKeys: string[], newKeys: string[]): DiffLine[] {
  const rows = oldLines.length;
  const columns = newLines.length;
  const width = columns + 1;
  const table = new Uint16Array((rows + 1) * width);
  for (let i = rows - 1; i >= 0; i -= 1) {
    for (let j = columns - 1; j >= 0; j -= 1) {
      table[i * width + j] = oldKeys[i] === newKeys[j] ? table[(i + 1) * width + j + 1]! + 1 : Math.max(table[(i + 1) * width + j]!, table[i * width + j + 1]!);
    }
  }
  const lines: DiffLine[] = [];
  let i = 0;
  let j = 0;
  while (i < rows && j < columns) {
    if (oldKeys[i] === newKeys[j]) {
      lines.push({ kind: "context", oldLine: i + 1, newLine: j + 1, text: oldLines[i]! });
      i += 1;
      j += 1;
    } else if (table[(i + 1) * width + j]! >= table[i * width + j + 1]!) {
      lines.push({ kind: "del", oldLine: i + 1, newLine: null, text: oldLines[i]! });
      i += 1;
    } else {
      lines.push({ kind: "add", oldLine: null, newLine: j + 1, text: newLines[j]! });
      j += 1;
    }
  }
  for (; i < rows; i += 1) lines.push({ kind: "del", oldLine: i + 1, newLine: null, text: oldLines[i]! });
  for (; j < columns; j += 1) lines.push({ kind: "add", oldLine: null, newLine: j + 1, text: newLines[j]! });
  return lines;
}

/** Marks the lines that stand last in an unterminated text, as git's "\\ No newline at end of file". */
function markUnterminated(lines: DiffLine[], oldText: TextLines, newText: TextLines, oldCount: number, newCount: number): void {
  const oldLast = oldText.unterminated && oldCount === oldText.lines.length ? oldCount : null;
  const newLast = newText.unterminated && newCount === newText.lines.length ? newCount : null;
  for (const line of lines) {
    if ((line.kind !== "add" && line.oldLine === oldLast) || (line.kind !== "del" && line.newLine === newLast)) line.noNewlineAtEnd = true;
  }
}

function lineDiff(oldText: string, newText: string): DiffHunk[] {
  const oldSplit = splitLines(oldText);
  const newSplit = splitLines(newText);
  let oldCount = oldSplit.lines.length;
  let newCount = newSplit.lines.length;
  if (oldCount > MAX_DIFF_LINES || newCount > MAX_DIFF_LINES) {
    oldCount = Math.min(oldCount, MAX_DIFF_LINES);
    newCount = Math.min(newCount, MAX_DIFF_LINES);
  }
  const oldLines = oldSplit.lines.slice(0, oldCount);
  const newLines = newSplit.lines.slice(0, newCount);
  if (oldCount === 0 && newCount === 0) return [];
  let lines: DiffLine[];
  if (oldCount === 0) lines = newLines.map((text, index) => ({ kind: "add", oldLine: null, newLine: index + 1, text }));
  else if (newCount === 0) lines = oldLines.map((text, index) => ({ kind: "del", oldLine: index + 1, newLine: null, text }));
  else lines = walk(oldLines, newLines, comparedLines(oldSplit, oldCount), comparedLines(newSplit, newCount));
  markUnterminated(lines, oldSplit, newSplit, oldCount, newCount);
  if (oldCount === 0 || newCount === 0) return [hunk(lines)];

  const changed = lines.flatMap((line, index) => (line.kind === "context" ? [] : [index]));
  if (changed.length === 0) return [];
  const groups: Array<{ start: number; end: number }> = [];
  for (const index of changed) {
    const start = Math.max(0, index - CONTEXT_LINES);
    const end = Math.min(lines.length - 1, index + CONTEXT_LINES);
    const current = groups.at(-1);
    if (current && start <= current.end + 1) current.end = end;
    else groups.push({ start, end });
  }
  return groups.map(({ start, end }) => hunk(lines.slice(start, end + 1)));
}

/** The line diff the git views show for one changed file. */
export function buildFileDiff(input: FileDiffInput): FileDiff {
  const binary = input.binary ?? (isBinary(input.oldText) || isBinary(input.newText));
  const base = { path: input.path, absolutePath: input.absolutePath, staged: input.staged, status: input.status, badge: badgeOf(input.status, input.oldText, input.newText) };
  if (binary) return { ...base, binary: true, hunks: [], oldText: "", newText: "" };
  return { ...base, binary: false, hunks: lineDiff(decodeUtf8(input.oldText), decodeUtf8(input.newText)), oldText: input.oldText, newText: input.newText };
}
