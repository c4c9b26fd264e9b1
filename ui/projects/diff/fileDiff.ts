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
const splitLines = (text: string): string[] => (text === "" ? [] : text.split(/\r?\n/));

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

function walk(oldLines: string[], newLines: string[]): DiffLine[] {
  const rows = oldLines.length;
  const columns = newLines.length;
  const width = columns + 1;
  // Lengths of the longest common subsequence of every pair of suffixes.
  const table = new Uint16Array((rows + 1) * width);
  for (let i = rows - 1; i >= 0; i -= 1) {
    for (let j = columns - 1; j >= 0; j -= 1) {
      table[i * width + j] = oldLines[i] === newLines[j] ? table[(i + 1) * width + j + 1]! + 1 : Math.max(table[(i + 1) * width + j]!, table[i * width + j + 1]!);
    }
  }
  const lines: DiffLine[] = [];
  let i = 0;
  let j = 0;
  while (i < rows && j < columns) {
    if (oldLines[i] === newLines[j]) {
      lines.push({ kind: "context", oldLine: i + 1, newLine: j + 1, text: oldLines[i]! });
      i += 1;
      j += 1;
    } else if (table[(i + 1) * width + j]! >= table[i * width + j + 1]!) {
      // On a tie the deletion goes first.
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

function lineDiff(oldText: string, newText: string): DiffHunk[] {
  let oldLines = splitLines(oldText);
  let newLines = splitLines(newText);
  if (oldLines.length > MAX_DIFF_LINES || newLines.length > MAX_DIFF_LINES) {
    oldLines = oldLines.slice(0, MAX_DIFF_LINES);
    newLines = newLines.slice(0, MAX_DIFF_LINES);
  }
  if (oldLines.length === 0 && newLines.length === 0) return [];
  if (oldLines.length === 0) return [hunk(newLines.map((text, index) => ({ kind: "add", oldLine: null, newLine: index + 1, text })))];
  if (newLines.length === 0) return [hunk(oldLines.map((text, index) => ({ kind: "del", oldLine: index + 1, newLine: null, text })))];

  const lines = walk(oldLines, newLines);
  const changed = lines.flatMap((line, index) => (line.kind === "context" ? [] : [index]));
  if (changed.length === 0) return [];
  // Each change claims three lines either side; claims that touch or overlap share a hunk.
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
