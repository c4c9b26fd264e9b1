import type { GitChangeEntry } from "../../statusRows";

export interface OverviewFacts {
  changes: readonly GitChangeEntry[];
  hasRemote: boolean;
  noCommitsYet: boolean;
}

export type OverviewStep =
  | { kind: "stageAll"; paths: string[]; label: string }
  | { kind: "commitNext"; staged: number }
  | { kind: "saveFirst" }
  | { kind: "connectRemote" }
  | { kind: "openSync" }
  | { kind: "refresh" };

export const files = (count: number) => `${count} file${count === 1 ? "" : "s"}`;

/** The next steps the overview offers, each under its own condition, in their fixed order. */
export function overviewSteps({ changes, hasRemote, noCommitsYet }: OverviewFacts): OverviewStep[] {
  const staged = changes.filter((change) => change.staged);
  const unstaged = changes.filter((change) => !change.staged);
  const steps: OverviewStep[] = [];
  if (unstaged.length > 0 && staged.length === 0) steps.push({ kind: "stageAll", paths: unstaged.map((change) => change.path), label: `Stage all ${files(unstaged.length)}` });
  if (staged.length > 0) steps.push({ kind: "commitNext", staged: staged.length });
  if (noCommitsYet && changes.length === 0) steps.push({ kind: "saveFirst" });
  if (!hasRemote && !noCommitsYet) steps.push({ kind: "connectRemote" });
  if (hasRemote) steps.push({ kind: "openSync" });
  steps.push({ kind: "refresh" });
  return steps;
}
