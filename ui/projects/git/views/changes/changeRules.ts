export type ChangeTone = "positive" | "warning" | "destructive" | "muted";

const KINDS: Record<string, [string, ChangeTone]> = {
  untracked: ["U", "positive"],
  added: ["A", "positive"],
  modified: ["M", "warning"],
  deleted: ["D", "destructive"],
  renamed: ["R", "warning"],
  conflicted: ["C", "destructive"],
};

export const changeKindLetter = (kind: string): string => KINDS[kind]?.[0] ?? "?";

export const changeKindTone = (kind: string): ChangeTone => KINDS[kind]?.[1] ?? "muted";

/** Conflicted entries first; the rest keep their order. */
export function conflictedFirst<T extends { status: string }>(changes: readonly T[]): T[] {
  return [...changes.filter((change) => change.status === "conflicted"), ...changes.filter((change) => change.status !== "conflicted")];
}

export const conflictNoticeLine = (count: number) => `${count} merge conflict${count === 1 ? "" : "s"} — resolve before committing`;

// Left-out names shown at most; the rest are counted.
const SKIPPED_SHOWN = 5;

/** The line naming the work-tree entries git does not look at, or null when there are none. */
export function skippedNoticeLine(paths: readonly string[]): string | null {
  if (paths.length === 0) return null;
  const shown = paths.slice(0, SKIPPED_SHOWN).join(", ");
  const more = paths.length > SKIPPED_SHOWN ? ` and ${paths.length - SKIPPED_SHOWN} more` : "";
  return `Left out of Git: ${shown}${more}`;
}

export const commitCaption = (stagedCount: number) => (stagedCount > 0 ? `Commit Changes (${stagedCount})` : "Commit Changes");

/** Ctrl+Enter, or Enter with the command key, commits. */
export const isCommitShortcut = (event: { key: string; ctrlKey: boolean; metaKey: boolean }) => event.key === "Enter" && (event.ctrlKey || event.metaKey);
