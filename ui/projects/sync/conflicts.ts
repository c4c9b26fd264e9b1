/** Whether a text holds git's merge-conflict markers. */
export function hasConflictMarkers(text: string): boolean {
  return text.includes("<<<<<<<") && text.includes(">>>>>>>") && (text.includes("=======") || text.includes("|||||||"));
}

export function countConflictedPaths(changes: ReadonlyArray<{ status: string }>): number {
  return changes.filter((change) => change.status === "conflicted").length;
}

export interface CommitCheck {
  message: string;
  stagedCount: number;
  conflictedCount: number;
  busy: boolean;
}

/** Whether a commit may be made now, and why not. */
export function canCommitWithConflicts({ message, stagedCount, conflictedCount, busy }: CommitCheck): { ok: true } | { ok: false; reason: string } {
  if (busy) return { ok: false, reason: "Git is busy" };
  if (conflictedCount > 0) return { ok: false, reason: `Resolve ${conflictedCount} conflict${conflictedCount === 1 ? "" : "s"} before committing` };
  if (message.trim() === "") return { ok: false, reason: "Enter a commit message" };
  if (stagedCount === 0) return { ok: false, reason: "Stage files before committing" };
  return { ok: true };
}
