import git from "isomorphic-git";
import { prereadObjects } from "../commandFs";
import { divergence } from "../divergence";
import { GitOperationError } from "../formatGitError";
import { normalizeRemoteUrl, stripRemoteUserinfo } from "../remoteUrl";
import { DIVERGENCE_LIMIT, HTTPS_REMOTE_REQUIRED, NO_CURRENT_BRANCH, noRemoteBranch, REMOTE_URL_REQUIRED, STAGED_BEFORE_FIRST_PULL } from "./records";
import { currentBranchInfo, firstRemote, listRemotesRaw, readCommitIdentity, resolveHeadCommit } from "./refs";
import { absolute, gitFs, lastFetchByProject, network, repo } from "./repository";
import { commitLinks } from "./status";

// Remotes and the exchanges with them: fetch, pull (a first pull into a branch without commits too) and push.

export async function addRemote(dir: string, name: string, input: string): Promise<void> {
  const url = stripRemoteUserinfo(normalizeRemoteUrl(input)).url;
  if (url === "") throw new GitOperationError(REMOTE_URL_REQUIRED);
  if (!/^https?:\/\//i.test(url)) throw new GitOperationError(HTTPS_REMOTE_REQUIRED);
  const existing = (await listRemotesRaw(dir)).find((remote) => remote.name === name);
  if (existing?.url === url) return;
  await git.addRemote({ ...repo(dir), remote: name, url });
}

export async function fetch(dir: string): Promise<void> {
  const remote = await firstRemote(dir);
  await git.fetch({ ...repo(dir), ...network(), remote: remote.name, url: normalizeRemoteUrl(remote.url), singleBranch: false, tags: false });
  lastFetchByProject.set(dir, Date.now());
}

export async function pull(dir: string): Promise<void> {
  const remote = await firstRemote(dir);
  const identity = await readCommitIdentity(dir);
  const { branch } = await currentBranchInfo(dir);
  const url = normalizeRemoteUrl(remote.url);
  if (branch && !(await resolveHeadCommit(dir))) {
    await pullIntoUnbornBranch(dir, remote.name, url, branch);
  } else {
    await git.pull({
      fs: gitFs(),
      dir,
      ...network(),
      remote: remote.name,
      url,
      ...(branch ? { ref: branch } : {}),
      singleBranch: true,
      fastForward: true,
      fastForwardOnly: false,
      author: identity,
      committer: identity,
    });
  }
  lastFetchByProject.set(dir, Date.now());
}

// A branch without commits has nothing to merge the remote's into: as the
// command line does, it becomes the remote's branch, checked out, as long
// as nothing uncommitted is in the way.

export async function pullIntoUnbornBranch(dir: string, remote: string, url: string, branch: string): Promise<void> {
  const notFound = (failure: unknown) => {
    throw (failure as { code?: unknown }).code === "NotFoundError" ? new GitOperationError(noRemoteBranch(remote, branch)) : failure;
  };
  // An empty remote fetches nothing and leaves no branch to resolve.
  await git.fetch({ ...repo(dir), ...network(), remote, url, ref: branch, singleBranch: true, tags: false }).catch(notFound);
  const theirs = await git.resolveRef({ ...repo(dir), ref: `refs/remotes/${remote}/${branch}` }).catch(notFound);
  if ((await git.listFiles(repo(dir))).length > 0) throw new GitOperationError(STAGED_BEFORE_FIRST_PULL);
  // The library checks every file first: one in the way that differs from the remote's stops it before anything is written.
  await git.checkout({ ...repo(dir), ref: theirs, noUpdateHead: true });
  await git.writeRef({ ...repo(dir), ref: `refs/heads/${branch}`, value: theirs });
}

// The trees below `roots` and the files they hold, skipping what `known`
// holds; each level of trees is read ahead in one batch.

export async function treeObjects(dir: string, roots: string[], known: Set<string>): Promise<string[]> {
  const found: string[] = [];
  const seen = new Set<string>();
  let level = [...new Set(roots)].filter((oid) => !known.has(oid));
  while (level.length > 0) {
    await prereadObjects(absolute(dir, ".git"), level);
    const next: string[] = [];
    for (const oid of level) {
      seen.add(oid);
      found.push(oid);
      for (const entry of (await git.readTree({ ...repo(dir), oid })).tree) {
        if (known.has(entry.oid) || seen.has(entry.oid)) continue;
        if (entry.type === "tree") next.push(entry.oid);
        else if (entry.type === "blob") {
          seen.add(entry.oid);
          found.push(entry.oid);
        }
      }
    }
    level = [...new Set(next)].filter((oid) => !seen.has(oid));
  }
  return found;
}

// What the push will send, read ahead in batches so that the library,
// which reads one object at a time, finds them in memory: the commits the
// remote-tracking branch lacks, and their trees and files that its tip
// does not hold. A guess: whatever it misses the library reads itself.

export async function readAheadForPush(dir: string, remote: string, branch: string): Promise<void> {
  const local = await git.resolveRef({ ...repo(dir), ref: `refs/heads/${branch}` });
  const remoteTip = await git.resolveRef({ ...repo(dir), ref: `refs/remotes/${remote}/${branch}` }).catch(() => null);
  const { left: commits } = await divergence(commitLinks(dir), local, remoteTip, DIVERGENCE_LIMIT);
  const rootOf = async (oid: string) => (await git.readCommit({ ...repo(dir), oid })).commit.tree;
  const known = new Set(remoteTip ? await treeObjects(dir, [await rootOf(remoteTip)], new Set()) : []);
  const roots: string[] = [];
  for (const oid of commits) roots.push(await rootOf(oid));
  await prereadObjects(absolute(dir, ".git"), await treeObjects(dir, roots, known));
}

export async function push(dir: string): Promise<void> {
  const remote = await firstRemote(dir);
  const { branch } = await currentBranchInfo(dir);
  if (!branch) throw new GitOperationError(NO_CURRENT_BRANCH);
  await readAheadForPush(dir, remote.name, branch).catch(() => undefined);
  const result = await git.push({ ...repo(dir), ...network(), remote: remote.name, url: normalizeRemoteUrl(remote.url), ref: branch, remoteRef: branch, force: false });
  if (result && !result.ok) throw new Error(`Push rejected: ${result.error ?? "the remote refused the update"}`);
}
