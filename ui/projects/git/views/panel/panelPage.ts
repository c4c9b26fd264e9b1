import type { GitView } from "../../gitSlice";

export type GitPanelPage = "openProject" | "init" | "diff" | "commits" | "remotes" | "sync" | "connectRemote" | "overview";

export interface GitPanelFacts {
  projectPath: string | null;
  hasRepository: boolean;
  hasRemote: boolean;
  view: GitView;
  hasSelectedDiff: boolean;
}

/** The page the git tab shows: the first that applies. */
export function gitPanelPage({ projectPath, hasRepository, hasRemote, view, hasSelectedDiff }: GitPanelFacts): GitPanelPage {
  if (projectPath === null) return "openProject";
  if (!hasRepository) return "init";
  if (hasSelectedDiff && view === "changes") return "diff";
  if (view === "commits") return "commits";
  if (view === "remotes" || view === "sync") return hasRemote ? view : "connectRemote";
  return "overview";
}

export const GIT_SECTIONS: ReadonlyArray<{ id: Exclude<GitView, "changes">; label: string }> = [
  { id: "commits", label: "Commits" },
  { id: "remotes", label: "Remotes" },
  { id: "sync", label: "Sync" },
];

/** The counters after the Sync link ("↑2 ↓0"), or null when there is no remote or nothing to tell. */
export function syncLinkCounters(hasRemote: boolean, ahead: number, behind: number): string | null {
  if (!hasRemote || (ahead === 0 && behind === 0)) return null;
  return `↑${ahead} ↓${behind}`;
}
