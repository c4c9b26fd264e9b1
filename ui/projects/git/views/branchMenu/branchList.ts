import type { GitCommitEntry, GitStatus } from "../../operations";

export interface BranchMenuModel {
  /** The current branch, null when the repository names none. */
  current: string | null;
  /** What the trigger shows. */
  name: string;
  ahead: number;
  behind: number;
  /** The branch exists but nothing was committed on it yet. */
  noCommitsYet: boolean;
  /** Local branches, sorted; a detached HEAD is not one of them. */
  branches: string[];
}

const collator = new Intl.Collator();

/** What the branch menu shows for the slice's status, commits and branch list. */
export function branchMenuModel(status: GitStatus | null, commits: readonly GitCommitEntry[], branches: readonly string[]): BranchMenuModel {
  const current = status?.branch?.trim() || null;
  const listed = new Set<string>();
  if (current && current !== "HEAD") listed.add(current);
  for (const branch of branches) {
    const trimmed = branch.trim();
    if (trimmed) listed.add(trimmed);
  }
  return {
    current,
    name: current ?? "No branch",
    ahead: status?.ahead ?? 0,
    behind: status?.behind ?? 0,
    noCommitsYet: current !== null && commits.length === 0,
    branches: [...listed].sort(collator.compare),
  };
}

/** The compact trigger's tooltip. */
export function compactBranchTitle({ name, ahead, behind, noCommitsYet }: BranchMenuModel): string {
  if (noCommitsYet) return `${name} (no commits yet)`;
  if (ahead !== 0 || behind !== 0) return `${name} \u00b7 \u2191${ahead} \u2193${behind}`;
  return `Branch: ${name}`;
}

export function branchCountText(count: number): string {
  return `${count} local branch${count === 1 ? "" : "es"}`;
}
