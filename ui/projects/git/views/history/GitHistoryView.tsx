import { GitCommitHorizontal } from "lucide-react";
import { useState } from "react";
import { useAppSelector } from "../../../../foundation/store";
import { GitCommitRow } from "./GitCommitRow";
import { ALL_BRANCHES, branchOptions, commitsOnFilter, shownLine } from "./historyRules";

/** The recent commits of every local branch, newest first, with a branch filter. */
export function GitHistoryView() {
  const commits = useAppSelector((state) => state.git.commits);
  const branches = useAppSelector((state) => state.git.branches);
  const current = useAppSelector((state) => state.git.status?.branch ?? null);
  const [filter, setFilter] = useState<string>(ALL_BRANCHES);

  if (commits.length === 0) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center text-muted-foreground">
        <GitCommitHorizontal className="size-8" aria-hidden="true" />
        <p className="text-sm font-medium text-foreground">No commits yet</p>
        <p className="text-xs">Stage files in Changes and commit — history will show up here with branch labels.</p>
      </div>
    );
  }
  const shown = commitsOnFilter(commits, filter);
  return (
    <div className="flex h-full min-h-0 flex-col" data-git-history="">
      <div className="flex items-start gap-3 border-b border-border px-4 py-3">
        <div className="min-w-0 flex-1">
          <h2 className="text-sm font-semibold">Commits</h2>
          <p className="text-xs text-muted-foreground">{shownLine(shown.length, filter)}</p>
        </div>
        <label className="sr-only" htmlFor="git-history-branch-filter">
          Filter by branch
        </label>
        <select
          id="git-history-branch-filter"
          aria-label="Filter commits by branch"
          className="h-8 rounded-md border border-input bg-background px-2 text-xs"
          value={filter}
          onChange={(event) => setFilter(event.target.value)}
        >
          <option value={ALL_BRANCHES}>All branches</option>
          {branchOptions(current, branches).map((name) => (
            <option key={name} value={name}>
              {name === current ? `${name} (current)` : name}
            </option>
          ))}
        </select>
      </div>
      {shown.length === 0 ? (
        <p className="p-4 text-sm text-muted-foreground">No commits on this branch filter.</p>
      ) : (
        <ul className="min-h-0 flex-1 overflow-auto">
          {shown.map((commit) => (
            <GitCommitRow key={commit.oid} commit={commit} currentBranch={current} />
          ))}
        </ul>
      )}
    </div>
  );
}
