// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { GitCommitEntry, GitStatus } from "../../operations";
import { branchCountText, branchMenuModel, compactBranchTitle } from "./branchList";

const status = (branch: string | null, ahead = 0, behind = 0): GitStatus => ({
  enabled: true,
  projectPath: "/p",
  branch,
  detachedHead: branch === "HEAD",
  changes: [],
  ahead,
  behind,
  hasRemote: false,
  remotes: [],
  upstream: null,
  lastFetchedAt: null,
  mergeInProgress: false,
  rebaseInProgress: false,
  skippedPaths: [],
});
const commit = { oid: "1", message: "m", author: "a", email: "e", timestamp: 0, branches: [], tips: [] } as GitCommitEntry;

describe("the branch menu's model", () => {
  it.each([
    { what: "current first among sorted, trimmed, unique branches", status: status(" main "), branches: ["zeta", " main", "", "alpha", "zeta"], list: ["alpha", "main", "zeta"], name: "main" },
    { what: "a detached head is shown, not listed", status: status("HEAD"), branches: ["main", "dev"], list: ["dev", "main"], name: "HEAD" },
    { what: "no status", status: null, branches: [], list: [], name: "No branch" },
    { what: "an empty branch name", status: status("  "), branches: ["main"], list: ["main"], name: "No branch" },
  ])("$what", ({ status: given, branches, list, name }) => {
    const model = branchMenuModel(given, [commit], branches);
    expect(model.branches).toEqual(list);
    expect(model.name).toBe(name);
  });

  it.each([
    { what: "no commits yet", model: branchMenuModel(status("main", 2, 1), [], []), title: "main (no commits yet)" },
    { what: "ahead and behind", model: branchMenuModel(status("main", 2, 0), [commit], []), title: "main · ↑2 ↓0" },
    { what: "even with its remote", model: branchMenuModel(status("main"), [commit], []), title: "Branch: main" },
    { what: "no branch, so no commits-yet note", model: branchMenuModel(status(null), [], []), title: "Branch: No branch" },
  ])("titles the compact trigger: $what", ({ model, title }) => {
    expect(compactBranchTitle(model)).toBe(title);
  });

  it.each([
    [0, "0 local branches"],
    [1, "1 local branch"],
    [2, "2 local branches"],
  ])("counts %i branches as %s", (count, text) => {
    expect(branchCountText(count)).toBe(text);
  });
});
