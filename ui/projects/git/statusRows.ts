// Pure pieces of the git status: a status-matrix row as change entries, the
// branch list, and HEAD's symbolic form.

export type GitChangeStatus = "untracked" | "added" | "modified" | "deleted" | "conflicted";

export interface GitChangeEntry {
  path: string;
  status: GitChangeStatus;
  staged: boolean;
}

/** One row as the library reports it: path, then the HEAD, work-tree and index codes. */
export type StatusMatrixRow = [string, number, number, number];

type Entry = [GitChangeStatus, boolean];

// head, work tree, index → entries; the first matching row wins.
const ROWS: Array<[number, number, number, Entry[]]> = [
  [1, 2, 3, [["modified", true], ["modified", false]]],
  [1, 1, 1, []],
  [0, 2, 0, [["untracked", false]]],
  [0, 2, 2, [["added", true]]],
  [0, 0, 2, [["added", true]]],
  [1, 0, 1, [["deleted", false]]],
  [1, 0, 0, [["deleted", true]]],
  [1, 0, 3, [["deleted", true]]],
  [1, 2, 1, [["modified", false]]],
  [1, 2, 2, [["modified", true]]],
  [1, 1, 2, [["modified", true]]],
];

export function mapStatusMatrixRow([path, head, workdir, stage]: StatusMatrixRow): GitChangeEntry[] {
  const row = ROWS.find(([h, w, i]) => h === head && w === workdir && i === stage);
  if (row) return row[3].map(([status, staged]) => ({ path, status, staged }));
  const status: GitChangeStatus = head === 0 ? "added" : workdir === 0 ? "deleted" : "modified";
  return [{ path, status, staged: stage === 2 || stage === 3 }];
}

/** The non-blank names in order, with the current branch put first when it is missing (a branch without commits has no ref yet). */
export function mergeLocalBranches(branches: string[], current: string | null | undefined): string[] {
  const kept = branches.filter((name) => name.trim() !== "");
  if (current && current.trim() !== "" && !kept.includes(current)) kept.unshift(current);
  return kept;
}

const SYMBOLIC_HEAD = /^ref:\s*refs\/heads\/(.+)$/i;

/** The branch a HEAD file names ("ref: refs/heads/NAME"), or null. */
export function parseSymbolicHeadBranch(text: string): string | null {
  const match = SYMBOLIC_HEAD.exec(text.trim());
  const name = match?.[1]?.trim();
  return name ? name : null;
}
