// @vitest-environment node
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { buildFileDiff } from ".";

// git's own diff is the judge of line counts, hunk headers and end-of-file markers.
const folder = mkdtempSync(join(tmpdir(), "korvane-diff-"));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

/** git's hunks as header numbers (a count git leaves out is 1) and marked lines. */
function gitHunks(oldText: string, newText: string): string[][] {
  writeFileSync(join(folder, "old"), oldText);
  writeFileSync(join(folder, "new"), newText);
  let out = "";
  try {
    execFileSync("git", ["diff", "--no-index", "--no-color", "-U3", "old", "new"], { cwd: folder, encoding: "utf8" });
  } catch (failure) {
    // git diff --no-index exits 1 when the files differ.
    out = (failure as { stdout: string }).stdout;
  }
  const hunks: string[][] = [];
  for (const line of out.split("\n")) {
    const header = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@/.exec(line);
    if (header) hunks.push([`@@ -${header[1]},${header[2] ?? 1} +${header[3]},${header[4] ?? 1} @@`]);
    else if (hunks.length > 0 && /^[ +\-\\]/.test(line)) hunks.at(-1)!.push(line);
  }
  return hunks;
}

function ourHunks(oldText: string, newText: string): string[][] {
  const sign = { context: " ", add: "+", del: "-" } as const;
  return buildFileDiff({ path: "f", absolutePath: "/f", staged: false, status: "modified", oldText, newText }).hunks.map((hunk) => [
    hunk.header,
    ...hunk.lines.flatMap((line) => [`${sign[line.kind]}${line.text}`, ...(line.noNewlineAtEnd ? ["\\ No newline at end of file"] : [])]),
  ]);
}

const numbered = (count: number, changed: number[] = [], end = "\n") =>
  Array.from({ length: count }, (_, index) => (changed.includes(index + 1) ? `changed ${index + 1}` : `line ${index + 1}`)).join("\n") + end;

describe("file diffs beside git diff", () => {
  it.each([
    ["line 2 of three changed, final break kept", "a\nb\nc\n", "a\nB\nc\n"],
    ["a line added after the last", "a\n", "a\nb\n"],
    ["a new two-line file", "", "x\ny\n"],
    ["every line removed", "x\ny\n", ""],
    ["the final break dropped", "a\nb\n", "a\nb"],
    ["the final break added", "a\nb", "a\nb\n"],
    ["a change before an unterminated last line", "a\nb", "A\nb"],
    ["the unterminated last line changed", "a\nb", "a\nc"],
    ["a file of one blank line", "\n", "x\n"],
    ["blank lines at the end", "a\n\n\n", "a\n\n"],
    ["changes at lines 2 and 13 of 14", numbered(14), numbered(14, [2, 13])],
    ["changes at lines 2 and 9 of 14", numbered(14), numbered(14, [2, 9])],
    ["the last of 14 lines changed, unterminated", numbered(14, [], ""), numbered(14, [14], "")],
  ])("%s", (_name, oldText, newText) => {
    expect(ourHunks(oldText, newText)).toEqual(gitHunks(oldText, newText));
  });
});
