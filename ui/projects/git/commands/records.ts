import type { GitChangeEntry } from "../statusRows";

// The records the git commands answer with and the words their refusals use.
export interface GitRemoteEntry {
  name: string;
  url: string;
}

export interface GitStatus {
  enabled: boolean;
  projectPath: string;
  branch: string | null;
  detachedHead: boolean;
  changes: GitChangeEntry[];
  ahead: number;
  behind: number;
  hasRemote: boolean;
  remotes: GitRemoteEntry[];
  upstream: string | null;
  lastFetchedAt: number | null;
  /** A merge stopped part-way (MERGE_HEAD is present): commit or resolve before anything else. */
  mergeInProgress: boolean;
  /** A rebase stopped at a commit (REBASE_HEAD is present): "theirs" is that commit. */
  rebaseInProgress: boolean;
  /** Work-tree entries whose names this program cannot read or write safely: left out of `changes`, staging and commits. */
  skippedPaths: string[];
}

export interface GitCommitEntry {
  oid: string;
  message: string;
  author: string;
  email: string;
  timestamp: number;
  branches: string[];
  tips: string[];
}

export interface GitIdentity {
  name: string;
  email: string;
}

export const DEFAULT_GIT_IDENTITY: GitIdentity = { name: "Korvane", email: "korvane@localhost" };

export const STAGE_BATCH_SIZE = 512;
// Commits read at most to count how far a branch and its upstream have gone apart.
export const DIVERGENCE_LIMIT = 5000;

export const REMOTE_URL_REQUIRED = "Remote URL is required";
export const HTTPS_REMOTE_REQUIRED = "Use an HTTPS remote URL (e.g. https://github.com/owner/repo.git). SSH remotes are converted when possible.";
export const NO_REMOTES = "No remotes configured. Add a remote first.";
export const NO_CURRENT_BRANCH = "Cannot push: no current branch.";
export const BRANCH_NAME_REQUIRED = "Branch name is required";
export const INVALID_BRANCH_NAME = "Invalid branch name";
export const NO_MERGE_HEAD = "No MERGE_HEAD — cannot take theirs outside an active merge.";
export const UNRESOLVED_CONFLICTS = "Merge conflict. Resolve conflicts and try again.";
export const STAGED_BEFORE_FIRST_PULL = "Staged files are in the way of the first pull: unstage them, then pull again.";
export const noRemoteBranch = (remote: string, branch: string) => `Nothing to pull: ${remote} has no branch "${branch}".`;
