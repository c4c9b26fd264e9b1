// @vitest-environment node
import { describe, expect, it } from "vitest";
import { buildFileDiff, type FileDiffInput } from ".";

const input = (oldText: FileDiffInput["oldText"], newText: FileDiffInput["newText"], status = "modified"): FileDiffInput => ({
  path: "a.txt",
  absolutePath: "/r/a.txt",
  staged: false,
  status,
  oldText,
  newText,
});

const lines = (count: number, change: (line: number) => string = (line) => `line ${line}`) =>
  Array.from({ length: count }, (_, index) => change(index + 1)).join("\n");

const compact = (text: string, next: string, status?: string) =>
  buildFileDiff(input(text, next, status)).hunks.map((hunk) => [hunk.header, ...hunk.lines.map((line) => `${line.kind === "context" ? " " : line.kind === "add" ? "+" : "-"}${line.text}`)]);

describe("file diffs", () => {
  it("shows a changed middle line as one hunk, the deletion first", () => {
    expect(compact("a\nb\nc", "a\nB\nc")).toEqual([["@@ -1,3 +1,3 @@", " a", "-b", "+B", " c"]]);
    expect(compact("x", "y")).toEqual([["@@ -1,1 +1,1 @@", "-x", "+y"]]);
  });

  it("counts lines as git does: a final line break starts no line", () => {
    expect(compact("a\n", "a\nb\n")).toEqual([["@@ -1,1 +1,2 @@", " a", "+b"]]);
    expect(compact("a\nb\nc\n", "a\nB\nc\n")).toEqual([["@@ -1,3 +1,3 @@", " a", "-b", "+B", " c"]]);
    expect(compact("a\r\nb", "a\r\nc")).toEqual([["@@ -1,2 +1,2 @@", " a", "-b", "+c"]]);
    expect(buildFileDiff(input("", "x\ny\n", "untracked")).hunks.map((hunk) => hunk.header)).toEqual(["@@ -0,0 +1,2 @@"]);
  });

  it("tells a last line without its break from the same line with one", () => {
    const dropped = buildFileDiff(input("a\nb\n", "a\nb")).hunks;
    expect(dropped.map((hunk) => hunk.header)).toEqual(["@@ -1,2 +1,2 @@"]);
    expect(dropped[0]!.lines).toEqual([
      { kind: "context", oldLine: 1, newLine: 1, text: "a" },
      { kind: "del", oldLine: 2, newLine: null, text: "b" },
      { kind: "add", oldLine: null, newLine: 2, text: "b", noNewlineAtEnd: true },
    ]);
    const kept = buildFileDiff(input("a\nb", "A\nb")).hunks[0]!.lines;
    expect(kept.at(-1)).toEqual({ kind: "context", oldLine: 2, newLine: 2, text: "b", noNewlineAtEnd: true });
  });

  it("adds every line of a new file and deletes every line of a removed one", () => {
    const added = buildFileDiff(input("", "x\ny\n", "untracked"));
    expect(added.badge).toBe("UNTRACKED");
    expect(added.hunks).toEqual([
      {
        oldStart: 0,
        oldCount: 0,
        newStart: 1,
        newCount: 2,
        header: "@@ -0,0 +1,2 @@",
        lines: [
          { kind: "add", oldLine: null, newLine: 1, text: "x" },
          { kind: "add", oldLine: null, newLine: 2, text: "y" },
        ],
      },
    ]);
    expect(compact("x\ny", "")).toEqual([["@@ -1,2 +0,0 @@", "-x", "-y"]]);
    expect(compact("same", "same")).toEqual([]);
  });

  it.each([
    [2, 13, ["@@ -1,5 +1,5 @@", "@@ -10,5 +10,5 @@"]],
    [2, 9, ["@@ -1,12 +1,12 @@"]],
  ])("puts changes at lines %i and %i of 14 into hunks %j", (first, second, headers) => {
    const next = lines(14, (line) => (line === first || line === second ? `changed ${line}` : `line ${line}`));
    expect(buildFileDiff(input(lines(14), next)).hunks.map((hunk) => hunk.header)).toEqual(headers);
  });

  it("compares the first 4000 lines only, without saying so", () => {
    const diff = buildFileDiff(input(lines(5000), lines(5000, (line) => (line === 4500 || line === 10 ? "other" : `line ${line}`))));
    expect(diff.hunks.map((hunk) => hunk.header)).toEqual(["@@ -7,7 +7,7 @@"]);
  });

  it.each([
    ["a text holding NUL", "a\u0000b", "a"],
    ["bytes with a zero among the first 8000", Uint8Array.from([65, 0, 66]), "A"],
  ])("counts %s as binary: no hunks and both texts empty", (_name, oldText, newText) => {
    expect(buildFileDiff(input(oldText, newText))).toMatchObject({ binary: true, hunks: [], oldText: "", newText: "" });
  });

  it("decodes bytes past the probe as text, and lets the flag override the test", () => {
    const late = new Uint8Array(8001).fill(65);
    late[8000] = 0;
    expect(buildFileDiff(input(late, "A")).binary).toBe(false);
    expect(buildFileDiff({ ...input("a", "b"), binary: true }).binary).toBe(true);
    expect(compact("caf\u00e9", "cafe")).toEqual([["@@ -1,1 +1,1 @@", "-caf\u00e9", "+cafe"]]);
  });

  it.each([
    ["untracked", "a", "b", "UNTRACKED"],
    ["added", "a", "b", "ADDED"],
    ["deleted", "a", "b", "DELETED"],
    ["renamed", "a", "a", "RENAMED"],
    ["modified", "", "b", "ADDED"],
    ["modified", "a", "", "DELETED"],
    ["conflicted", "a", "b", "MODIFIED"],
  ])("status %s with %j → %j is badged %s", (status, oldText, newText, badge) => {
    expect(buildFileDiff(input(oldText, newText, status)).badge).toBe(badge);
  });
});
