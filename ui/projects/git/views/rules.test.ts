// @vitest-environment node
import { describe, expect, it } from "vitest";
import { buildFileDiff } from "../../diff";
import { isWorkTreePath } from "../conflictPath";
import type { GitCommitEntry } from "../operations";
import { changeKindLetter, changeKindTone, conflictedFirst, conflictNoticeLine, commitCaption, isCommitShortcut, skippedNoticeLine } from "./changes/changeRules";
import { theirsTitle, opensAsRequest } from "./conflicts/conflictRules";
import { diffBadgeLabel, diffBadgeTone, diffLineSign, diffTitle } from "./diff/diffRules";
import { branchBadges, branchOptions, commitSubject, commitsOnFilter, formatCommitAge, shownLine } from "./history/historyRules";

describe("change kinds", () => {
  it.each([
    ["untracked", "U", "positive"],
    ["added", "A", "positive"],
    ["modified", "M", "warning"],
    ["deleted", "D", "destructive"],
    ["renamed", "R", "warning"],
    ["conflicted", "C", "destructive"],
    ["copied", "?", "muted"],
  ])("%s reads %s in the %s tone", (kind, letter, tone) => {
    expect(changeKindLetter(kind)).toBe(letter);
    expect(changeKindTone(kind)).toBe(tone);
  });

  it("puts conflicted entries first and keeps the others in order", () => {
    const entries = ["a:modified", "b:conflicted", "c:untracked", "d:conflicted", "e:deleted"].map((text) => {
      const [path, status] = text.split(":");
      return { path: path!, status: status!, staged: false };
    });
    expect(conflictedFirst(entries).map((entry) => entry.path)).toEqual(["b", "d", "a", "c", "e"]);
  });

  it.each([
    [1, "1 merge conflict — resolve before committing", "Commit Changes (1)"],
    [2, "2 merge conflicts — resolve before committing", "Commit Changes (2)"],
    [0, "0 merge conflicts — resolve before committing", "Commit Changes"],
  ])("counts %i in the notice and the button", (count, notice, caption) => {
    expect(conflictNoticeLine(count)).toBe(notice);
    expect(commitCaption(count)).toBe(caption);
  });

  it.each([
    [[], null],
    [["..\\..\\x"], "Left out of Git: ..\\..\\x"],
    [["a/..", "b/.GIT", "c", "d", "e", "f", "g"], "Left out of Git: a/.., b/.GIT, c, d, e and 2 more"],
  ])("names the left-out entries %j", (paths, line) => {
    expect(skippedNoticeLine(paths)).toBe(line);
  });

  it.each([
    [{ key: "Enter", ctrlKey: true, metaKey: false }, true],
    [{ key: "Enter", ctrlKey: false, metaKey: true }, true],
    [{ key: "Enter", ctrlKey: false, metaKey: false }, false],
    [{ key: "s", ctrlKey: true, metaKey: false }, false],
  ])("%j commits: %s", (event, commits) => expect(isCommitShortcut(event)).toBe(commits));
});

describe("commit ages", () => {
  const now = Date.UTC(2026, 5, 20, 12, 0, 0);
  const ago = (seconds: number) => now - seconds * 1000;
  it.each([
    ["44 s", ago(44), "just now"],
    ["44.6 s, rounded up to 45", ago(44.6), "0m ago"],
    ["45 s", ago(45), "0m ago"],
    ["a time in the future", now + 60_000, "just now"],
    ["59 min 59 s", ago(3599), "59m ago"],
    ["1 h", ago(3600), "1h ago"],
    ["23 h 59 min", ago(86_340), "23h ago"],
    ["13 days 23 hours", ago(13 * 86_400 + 23 * 3600), "13d ago"],
    ["14 days", ago(14 * 86_400), "Jun 6, 2026"],
  ])("%s reads %s", (_, timestamp, text) => expect(formatCommitAge(timestamp, now, "en-US")).toBe(text));
});

describe("commit rows and the branch filter", () => {
  it.each([
    ["Fix login\n\nLonger body", "Fix login"],
    ["\n\n  First real line\nsecond", "First real line"],
    [" \n\t\n ", "(empty message)"],
  ])("the subject of %j is %j", (message, subject) => expect(commitSubject(message)).toBe(subject));

  it("offers the current branch and every named one once, in locale order", () => {
    expect(branchOptions("main", ["zeta", "", "Alpha", "main", "beta"])).toEqual(["Alpha", "beta", "main", "zeta"]);
    expect(branchOptions("HEAD", ["main"])).toEqual(["HEAD", "main"]);
    expect(branchOptions(null, [])).toEqual([]);
  });

  it("labels tips before the other branches, HEAD only on the current branch's tip", () => {
    const badges = branchBadges({ tips: ["feature", "main"], branches: ["release", "main", "feature", "dev"] }, "main");
    expect(badges.map((badge) => [badge.label, badge.title, badge.kind])).toEqual([
      ["feature · tip", "Tip of feature", "tip"],
      ["main · HEAD", "Tip of main", "head"],
      ["release", "On branch release", "on"],
      ["dev", "On branch dev", "on"],
    ]);
    expect(branchBadges({ tips: ["main"], branches: ["main"] }, "HEAD").map((badge) => badge.label)).toEqual(["main · tip"]);
  });

  it("narrows the commits to a branch and says so in the count line", () => {
    const commit = (oid: string, branches: string[]): GitCommitEntry => ({ oid, message: oid, author: "a", email: "e", timestamp: 0, branches, tips: [] });
    const commits = [commit("1", ["main", "dev"]), commit("2", ["dev"]), commit("3", ["main"])];
    expect(commitsOnFilter(commits, "all").map((entry) => entry.oid)).toEqual(["1", "2", "3"]);
    expect(commitsOnFilter(commits, "main").map((entry) => entry.oid)).toEqual(["1", "3"]);
    expect(commitsOnFilter(commits, "HEAD")).toEqual([]);
    expect(shownLine(3, "all")).toBe("3 shown · all branches");
    expect(shownLine(2, "main")).toBe("2 shown · on main");
  });
});

describe("diff presentation", () => {
  it.each([
    ["ADDED", "green", "ADDED"],
    ["UNTRACKED", "green", "ADDED"],
    ["DELETED", "error", "DELETED"],
    ["RENAMED", "blue", "RENAMED"],
    ["MODIFIED", "amber", "MODIFIED"],
  ])("the badge %s is %s and reads %s", (badge, tone, label) => {
    expect(diffBadgeTone(badge)).toBe(tone);
    expect(diffBadgeLabel(badge)).toBe(label);
  });

  it.each([
    ["top.txt", "top.txt"],
    ["korvane/collections/Shop/Get.zelk", "Get.zelk"],
  ])("the title of %s is %s", (path, title) => expect(diffTitle(path)).toBe(title));

  it("signs additions with +, deletions with the minus sign and context with a blank", () => {
    expect(["add", "del", "context"].map((kind) => diffLineSign(kind as "add"))).toEqual(["+", "\u2212", " "]);
  });

  it.each([
    ["a new file: one hunk of additions from line 1", { status: "untracked", oldText: "", newText: "a\nb\n" }, ["@@ -0,0 +1,2 @@"], "UNTRACKED"],
    ["a deleted file: one hunk of deletions", { status: "deleted", oldText: "a\nb", newText: "" }, ["@@ -1,2 +0,0 @@"], "DELETED"],
    ["the same text on both sides: no hunks", { status: "modified", oldText: "same\n", newText: "same\n" }, [], "MODIFIED"],
    ["binary content: no hunks", { status: "added", oldText: "", newText: new Uint8Array([0x89, 0, 1, 2]) }, [], "ADDED"],
  ])("%s", (_, sides, headers, badge) => {
    const diff = buildFileDiff({ path: "f", absolutePath: "/p/f", staged: false, ...sides });
    expect(diff.hunks.map((hunk) => hunk.header)).toEqual(headers);
    expect(diff.badge).toBe(badge);
  });
});

describe("conflict paths", () => {
  it.each([
    ["korvane/collections/a.zelk", true],
    ["top.txt", true],
    ["dir/.gitignore", true],
    ["", false],
    ["/etc/passwd", false],
    ["../outside.txt", false],
    ["a/../../b", false],
    [".git/config", false],
    ["sub/.GIT/hooks/pre-commit", false],
    ["sub/.git./x", false],
  ])("%j is inside the work tree: %s", (path, inside) => expect(isWorkTreePath(path)).toBe(inside));

  it("labels their side by the head the repository is replaying", () => {
    expect(theirsTitle(false)).toBe("Keep their version (MERGE_HEAD)");
    expect(theirsTitle(true)).toBe("Keep their version (REBASE_HEAD)");
  });

  it.each([
    ["a/Get.zelk", true],
    ["a/Get.ZELK", false],
    ["a/Get.zelk.bak", false],
  ])("%s opens as a request: %s", (path, opens) => expect(opensAsRequest(path)).toBe(opens));
});
