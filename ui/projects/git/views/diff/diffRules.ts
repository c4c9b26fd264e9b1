import type { DiffLine, FileDiffBadge } from "../../../diff";

export type DiffBadgeTone = "green" | "error" | "blue" | "amber";

export function diffBadgeTone(badge: FileDiffBadge | string): DiffBadgeTone {
  if (badge === "ADDED" || badge === "UNTRACKED") return "green";
  if (badge === "DELETED") return "error";
  if (badge === "RENAMED") return "blue";
  return "amber";
}

/** A new file reads as added, whether or not it is in the index yet. */
export const diffBadgeLabel = (badge: FileDiffBadge | string) => (badge === "UNTRACKED" ? "ADDED" : badge);

/** The file's own name: the last segment of its path. */
export const diffTitle = (path: string) => path.slice(path.lastIndexOf("/") + 1) || path;

export const diffSideLabel = (staged: boolean) => (staged ? "Staged Changes" : "Unstaged Changes");

export const diffLineSign = (kind: DiffLine["kind"]) => (kind === "add" ? "+" : kind === "del" ? "\u2212" : " ");
