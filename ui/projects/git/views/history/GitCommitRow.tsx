import { cn } from "../../../../foundation/kit";
import type { GitCommitEntry } from "../../operations";
import { branchBadges, commitSubject, formatCommitAge, type BranchBadge } from "./historyRules";

const BADGE_CLASSES: Record<BranchBadge["kind"], string> = {
  head: "border-transparent bg-primary text-primary-foreground",
  tip: "border-transparent bg-secondary text-secondary-foreground",
  on: "border-border text-muted-foreground",
};

export function GitCommitRow({ commit, currentBranch }: { commit: GitCommitEntry; currentBranch: string | null }) {
  const badges = branchBadges(commit, currentBranch);
  return (
    <li className="flex gap-3 border-b border-border px-4 py-2" data-commit={commit.oid}>
      <span
        aria-hidden="true"
        className={cn("mt-1.5 size-2.5 shrink-0 rounded-full border-2", commit.tips.length > 0 ? "border-primary bg-primary" : "border-muted-foreground")}
      />
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{commitSubject(commit.message)}</p>
        {badges.length > 0 ? (
          <div className="mt-1 flex flex-wrap gap-1">
            {badges.map((badge) => (
              <span
                key={`${badge.kind}:${badge.label}`}
                title={badge.title}
                className={cn("rounded border px-1.5 py-0.5 text-[11px] leading-none", BADGE_CLASSES[badge.kind], badge.kind === "on" && badge.current && "border-primary text-primary")}
              >
                {badge.label}
              </span>
            ))}
          </div>
        ) : null}
        <p className="mt-1 flex gap-1 text-xs text-muted-foreground">
          <span className="font-mono">{commit.oid.slice(0, 7)}</span>
          <span aria-hidden="true">·</span>
          <span>{commit.author}</span>
          <span aria-hidden="true">·</span>
          <span title={new Date(commit.timestamp).toLocaleString()}>{formatCommitAge(commit.timestamp)}</span>
        </p>
      </div>
    </li>
  );
}
