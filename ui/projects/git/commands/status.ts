import git from "isomorphic-git";
import { detectGit } from "../../workspace";
import { divergence } from "../divergence";
import { redactUserinfo } from "../remoteUrl";
import { mapStatusMatrixRow, type GitChangeEntry, type StatusMatrixRow } from "../statusRows";
import { unmergedPaths } from "../unmergedPaths";
import { DIVERGENCE_LIMIT, type GitRemoteEntry, type GitStatus } from "./records";
import { currentBranchInfo, listRemotesRaw } from "./refs";
import { gitFile, gitFs, hostFs, lastFetchByProject, repo, skippedWorkTreePaths } from "./repository";

// The work tree's state as the git tab shows it.

export const commitLinks = (dir: string) => async (oid: string) => {
  const { commit } = await git.readCommit({ ...repo(dir), oid });
  return { parents: commit.parent, timestamp: commit.committer.timestamp };
};

export async function computeAheadBehind(dir: string, branch: string | null, remotes: GitRemoteEntry[]) {
  const none = { ahead: 0, behind: 0, upstream: null as string | null };
  if (!branch || remotes.length === 0) return none;
  const upstream = `${remotes[0]!.name}/${branch}`;
  try {
    const remoteTip = await git.resolveRef({ ...repo(dir), ref: `refs/remotes/${upstream}` });
    // A branch without commits yet is behind by every commit the remote has.
    const localTip = await git.resolveRef({ ...repo(dir), ref: `refs/heads/${branch}` }).catch(() => null);
    const { left, right } = await divergence(commitLinks(dir), localTip, remoteTip, DIVERGENCE_LIMIT);
    return { ahead: left.length, behind: right.length, upstream };
  } catch {
    return none;
  }
}

export async function conflictState(dir: string): Promise<{ conflicted: string[]; mergeInProgress: boolean; rebaseInProgress: boolean }> {
  const index = await gitFs().promises.readFile(gitFile(dir, "index")).catch(() => null);
  const conflicted = index instanceof Uint8Array ? unmergedPaths(index) : [];
  const mergeInProgress = await gitFs().promises.exists(gitFile(dir, "MERGE_HEAD"));
  const rebaseInProgress = !mergeInProgress && (await gitFs().promises.exists(gitFile(dir, "REBASE_HEAD")));
  return { conflicted, mergeInProgress, rebaseInProgress };
}

export async function status(dir: string): Promise<GitStatus> {
  const detection = await detectGit(hostFs(), dir);
  const lastFetchedAt = lastFetchByProject.get(dir) ?? null;
  if (!detection.hasGit) {
    return {
      enabled: false,
      projectPath: dir,
      branch: null,
      detachedHead: false,
      changes: [],
      ahead: 0,
      behind: 0,
      hasRemote: false,
      remotes: [],
      upstream: null,
      lastFetchedAt,
      mergeInProgress: false,
      rebaseInProgress: false,
      skippedPaths: [],
    };
  }
  const { branch, detached } = await currentBranchInfo(dir);
  const matrix = (await git.statusMatrix(repo(dir))) as StatusMatrixRow[];
  const skippedPaths = skippedWorkTreePaths(dir);
  // A tracked file below a left-out entry is not deleted: it was not looked at.
  const leftOut = (path: string) => skippedPaths.some((skipped) => path === skipped || path.startsWith(`${skipped}/`));
  const { conflicted, mergeInProgress, rebaseInProgress } = await conflictState(dir);
  const inConflict = new Set(conflicted);
  const changes: GitChangeEntry[] = [];
  for (const row of matrix) {
    if (inConflict.has(row[0]) || leftOut(row[0])) continue;
    changes.push(...mapStatusMatrixRow(row));
  }
  // A path in conflict is one entry, whatever its stages look like to the matrix.
  for (const path of conflicted) changes.push({ path, status: "conflicted", staged: false });
  const remotes = await listRemotesRaw(dir);
  const { ahead, behind, upstream } = await computeAheadBehind(dir, branch, remotes);
  return {
    enabled: true,
    projectPath: dir,
    branch: detached ? "HEAD" : branch,
    detachedHead: detached,
    changes,
    ahead,
    behind,
    hasRemote: remotes.length > 0,
    remotes: remotes.map(({ name, url }) => ({ name, url: redactUserinfo(url) })),
    upstream,
    lastFetchedAt,
    mergeInProgress,
    rebaseInProgress,
    skippedPaths,
  };
}
