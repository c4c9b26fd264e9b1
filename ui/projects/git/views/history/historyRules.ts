import type { GitCommitEntry } from "../../operations";

export const ALL_BRANCHES = "all";

const MINUTE = 60;
const HOUR = 3600;
const DAY = 86400;
const TWO_WEEKS = 14 * DAY;

/** "just now", minutes, hours or days ago, and past two weeks the date. */
export function formatCommitAge(timestamp: number, now: number = Date.now(), locale?: string): string {
  const age = Math.round((now - timestamp) / 1000);
  if (age < 45) return "just now";
  if (age < HOUR) return `${Math.floor(age / MINUTE)}m ago`;
  if (age < DAY) return `${Math.floor(age / HOUR)}h ago`;
  if (age < TWO_WEEKS) return `${Math.floor(age / DAY)}d ago`;
  return new Date(timestamp).toLocaleDateString(locale, { month: "short", day: "numeric", year: "numeric" });
}

/** The message up to its first line break, trimmed. */
export function commitSubject(message: string): string {
  const subject = message.trim().split(/\r?\n/)[0] ?? "";
  return subject === "" ? "(empty message)" : subject;
}

/** The current branch and the listed ones, each once, in locale order. */
export function branchOptions(current: string | null | undefined, branches: readonly string[]): string[] {
  const names = new Set(branches.filter((name) => name.trim() !== ""));
  if (current) names.add(current);
  return [...names].sort((a, b) => a.localeCompare(b));
}

export function commitsOnFilter(commits: readonly GitCommitEntry[], filter: string): readonly GitCommitEntry[] {
  return filter === ALL_BRANCHES ? commits : commits.filter((commit) => commit.branches.includes(filter));
}

export const shownLine = (count: number, filter: string) => `${count} shown${filter === ALL_BRANCHES ? " · all branches" : ` · on ${filter}`}`;

export interface BranchBadge {
  label: string;
  title: string;
  kind: "head" | "tip" | "on";
  current: boolean;
}

/** Tip badges in list order, then the branches the commit is on without being their tip. */
export function branchBadges(commit: Pick<GitCommitEntry, "branches" | "tips">, current: string | null | undefined): BranchBadge[] {
  const tips = commit.tips.map((name): BranchBadge => {
    const head = name === current;
    return { label: `${name}${head ? " · HEAD" : " · tip"}`, title: `Tip of ${name}`, kind: head ? "head" : "tip", current: head };
  });
  const on = commit.branches
    .filter((name) => !commit.tips.includes(name))
    .map((name): BranchBadge => ({ label: name, title: `On branch ${name}`, kind: "on", current: name === current }));
  return [...tips, ...on];
}
