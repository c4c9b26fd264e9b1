// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { GitChangeEntry } from "../../statusRows";
import { overviewSteps } from "./overviewSteps";

const unstaged = (path: string): GitChangeEntry => ({ path, status: "modified", staged: false });
const staged = (path: string): GitChangeEntry => ({ path, status: "added", staged: true });

describe("the overview's next steps", () => {
  it.each<[string, { commits: boolean; changes: GitChangeEntry[]; remote: boolean }, string[]]>([
    ["a new repository says to save first", { commits: false, changes: [], remote: false }, ["saveFirst", "refresh"]],
    ["unstaged files before the first commit", { commits: false, changes: [unstaged("a")], remote: false }, ["stageAll", "refresh"]],
    ["staged files before the first commit", { commits: false, changes: [staged("a")], remote: false }, ["commitNext", "refresh"]],
    ["no commits but a remote", { commits: false, changes: [], remote: true }, ["saveFirst", "openSync", "refresh"]],
    ["commits without a remote offer to connect one", { commits: true, changes: [], remote: false }, ["connectRemote", "refresh"]],
    ["commits and a remote", { commits: true, changes: [], remote: true }, ["openSync", "refresh"]],
    ["unstaged changes with a remote", { commits: true, changes: [unstaged("a")], remote: true }, ["stageAll", "openSync", "refresh"]],
    ["staged and unstaged without a remote", { commits: true, changes: [staged("a"), unstaged("b")], remote: false }, ["commitNext", "connectRemote", "refresh"]],
  ])("%s", (_, { commits, changes, remote }, kinds) => {
    expect(overviewSteps({ changes, hasRemote: remote, noCommitsYet: !commits }).map((step) => step.kind)).toEqual(kinds);
  });

  it("stages every unstaged path in the list's order and counts them in the caption", () => {
    const [three] = overviewSteps({ changes: [unstaged("c"), unstaged("a"), unstaged("b")], hasRemote: false, noCommitsYet: true });
    expect(three).toEqual({ kind: "stageAll", paths: ["c", "a", "b"], label: "Stage all 3 files" });
    const [one] = overviewSteps({ changes: [unstaged("a")], hasRemote: false, noCommitsYet: true });
    expect(one).toMatchObject({ label: "Stage all 1 file" });
  });

  it("counts only the staged entries once one is staged, with no stage button", () => {
    const changes = [staged("a"), staged("b"), ...["c", "d", "e", "f", "g"].map(unstaged)];
    const steps = overviewSteps({ changes, hasRemote: true, noCommitsYet: false });
    expect(steps[0]).toEqual({ kind: "commitNext", staged: 2 });
    expect(steps.some((step) => step.kind === "stageAll")).toBe(false);
  });
});
