import "./installBuffer";
import git from "isomorphic-git";
import { buildFileDiff, type FileDiff } from "../diff";
import { decodeUtf8 } from "../format";
import { createHostGitNativeFs } from "../fs";
import { commandCache, getGitLibraryFs, inCommand, preread, prereadObjects, skippedEntries, takeUnknownObjectsForMissing } from "./commandFs";
import { detectGit } from "../workspace";
import { createOnAuth, createOnAuthFailure } from "./credentials";
import { GitOperationError, toGitOperationError } from "./formatGitError";
import { hostGitHttp } from "./httpClient";
import { normalizeRemoteUrl, redactUserinfo, stripRemoteUserinfo } from "./remoteUrl";
import { isWorkTreePath, REFUSED_CONFLICT_PATH } from "./conflictPath";
import { mapStatusMatrixRow, mergeLocalBranches, parseSymbolicHeadBranch, type GitChangeEntry, type StatusMatrixRow } from "./statusRows";
import { unmergedPaths } from "./unmergedPaths";
import { divergence } from "./divergence";

// The only place that calls the git library. Every operation takes the
// project folder (the one holding .git) and runs as one step of the page's
// git command chain, so two operations never write the index at once.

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

const lastFetchByProject = new Map<string, number>();

// The chain of git commands: each starts when the one before has finished.
let commandTail: Promise<unknown> = Promise.resolve();

function runGitOperation<T>(operation: () => Promise<T>): Promise<T> {
  const step = () => inCommand(operation);
  const run = commandTail.then(step, step).catch((failure: unknown) => {
    throw toGitOperationError(failure);
  });
  commandTail = run.catch(() => undefined);
  return run;
}

const trimSlash = (path: string) => path.replace(/\/+$/, "");
/** The entries of the work tree the running command left out, relative to the project folder, sorted. */
function skippedWorkTreePaths(projectPath: string): string[] {
  const prefix = `${trimSlash(projectPath)}/`;
  return skippedEntries()
    .filter((path) => path.startsWith(prefix))
    .map((path) => path.slice(prefix.length))
    .filter((path) => path !== ".git" && !path.startsWith(".git/"))
    .sort();
}
const absolute = (projectPath: string, path: string) => `${trimSlash(projectPath)}/${path}`;
const gitFile = (projectPath: string, path: string) => absolute(projectPath, `.git/${path}`);

function createOperations() {
  const fs = getGitLibraryFs();
  const nativeFs = createHostGitNativeFs();
  // The library's arguments for the repository in `dir`, with the running command's cache.
  const repo = (dir: string) => ({ fs, dir, cache: commandCache() });
  const network = () => ({ http: hostGitHttp, onAuth: createOnAuth(), onAuthFailure: createOnAuthFailure() });

  async function readText(path: string): Promise<string | null> {
    try {
      return decodeUtf8((await fs.promises.readFile(path)) as Uint8Array);
    } catch {
      return null;
    }
  }

  async function readHeadFileBranch(dir: string): Promise<string | null> {
    const text = await readText(gitFile(dir, "HEAD"));
    return text === null ? null : parseSymbolicHeadBranch(text);
  }

  async function currentBranchInfo(dir: string): Promise<{ branch: string | null; detached: boolean }> {
    const branch = await git.currentBranch({ ...repo(dir), test: true }).catch(() => undefined);
    if (branch) return { branch, detached: false };
    const named = await readHeadFileBranch(dir);
    return named ? { branch: named, detached: false } : { branch: null, detached: true };
  }

  async function resolveHeadCommit(dir: string): Promise<string | null> {
    return git.resolveRef({ ...repo(dir), ref: "HEAD" }).catch(() => null);
  }

  async function listBranchRefFiles(dir: string, folder = gitFile(dir, "refs/heads"), prefix = ""): Promise<string[]> {
    let names: string[];
    try {
      names = await fs.promises.readdir(folder);
    } catch {
      return [];
    }
    const found: string[] = [];
    for (const name of names) {
      if (!name || name === "." || name === "..") continue;
      const path = `${folder}/${name}`;
      const stat = await fs.promises.lstat(path).catch(() => null);
      if (!stat) continue;
      const branch = prefix ? `${prefix}/${name}` : name;
      if (stat.isDirectory()) found.push(...(await listBranchRefFiles(dir, path, branch)));
      else found.push(branch);
    }
    return found;
  }

  async function listLocalBranches(dir: string): Promise<string[]> {
    const fromLibrary = await git.listBranches(repo(dir)).catch(() => [] as string[]);
    const fromFiles = await listBranchRefFiles(dir);
    const joined = [...new Set([...fromLibrary, ...fromFiles].filter((name) => name.trim() !== ""))].sort((a, b) => a.localeCompare(b));
    return mergeLocalBranches(joined, await readHeadFileBranch(dir));
  }

  async function writeHeadRef(dir: string, name: string): Promise<void> {
    await fs.promises.writeFile(gitFile(dir, "HEAD"), `ref: refs/heads/${name}\n`);
  }

  async function writeBranchRef(dir: string, name: string, oid: string): Promise<void> {
    const segments = name.split("/").filter((segment) => segment !== "");
    if (segments.length === 0) throw new GitOperationError(INVALID_BRANCH_NAME);
    let folder = gitFile(dir, "refs/heads");
    for (const segment of segments.slice(0, -1)) {
      folder = `${folder}/${segment}`;
      await fs.promises.mkdir(folder).catch(() => undefined);
    }
    await fs.promises.writeFile(`${gitFile(dir, "refs/heads")}/${segments.join("/")}`, `${oid.trim()}\n`);
  }

  async function readCommitIdentity(dir: string): Promise<GitIdentity> {
    try {
      const name = await git.getConfig({ ...repo(dir), path: "user.name" });
      const email = await git.getConfig({ ...repo(dir), path: "user.email" });
      return {
        name: typeof name === "string" && name !== "" ? name : DEFAULT_GIT_IDENTITY.name,
        email: typeof email === "string" && email !== "" ? email : DEFAULT_GIT_IDENTITY.email,
      };
    } catch {
      return DEFAULT_GIT_IDENTITY;
    }
  }

  async function listRemotesRaw(dir: string): Promise<GitRemoteEntry[]> {
    return (await git.listRemotes(repo(dir))).map(({ remote, url }) => ({ name: remote, url }));
  }

  async function firstRemote(dir: string): Promise<GitRemoteEntry> {
    const remotes = await listRemotesRaw(dir);
    if (remotes.length === 0) throw new GitOperationError(NO_REMOTES);
    return remotes[0]!;
  }

  const commitLinks = (dir: string) => async (oid: string) => {
    const { commit } = await git.readCommit({ ...repo(dir), oid });
    return { parents: commit.parent, timestamp: commit.committer.timestamp };
  };

  async function computeAheadBehind(dir: string, branch: string | null, remotes: GitRemoteEntry[]) {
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

  async function conflictState(dir: string): Promise<{ conflicted: string[]; mergeInProgress: boolean; rebaseInProgress: boolean }> {
    const index = await fs.promises.readFile(gitFile(dir, "index")).catch(() => null);
    const conflicted = index instanceof Uint8Array ? unmergedPaths(index) : [];
    const mergeInProgress = await fs.promises.exists(gitFile(dir, "MERGE_HEAD"));
    const rebaseInProgress = !mergeInProgress && (await fs.promises.exists(gitFile(dir, "REBASE_HEAD")));
    return { conflicted, mergeInProgress, rebaseInProgress };
  }

  async function status(dir: string): Promise<GitStatus> {
    const detection = await detectGit(nativeFs, dir);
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

  async function init(dir: string): Promise<void> {
    await git.init({ ...repo(dir), defaultBranch: "main" });
    await git.setConfig({ ...repo(dir), path: "user.name", value: DEFAULT_GIT_IDENTITY.name });
    await git.setConfig({ ...repo(dir), path: "user.email", value: DEFAULT_GIT_IDENTITY.email });
  }

  async function stage(dir: string, paths: string[]): Promise<void> {
    // Exactly the listed paths, never the whole work tree. Each batch's files
    // are read ahead together and added in one library call, which hashes
    // each once; the objects it writes go to disk together before the index.
    takeUnknownObjectsForMissing();
    for (let start = 0; start < paths.length; start += STAGE_BATCH_SIZE) {
      const batch = paths.slice(start, start + STAGE_BATCH_SIZE);
      const entries = await preread(
        batch.map((path) => absolute(dir, path)),
        dir,
      );
      // A name this file system refuses can never be in the index; it costs only itself.
      const adds = batch.filter((_, index) => entries[index]!.kind !== "missing" && entries[index]!.kind !== "refused");
      const gone = batch.filter((_, index) => entries[index]!.kind === "missing");
      if (adds.length > 0) {
        try {
          await git.add({ ...repo(dir), filepath: adds });
        } catch {
          // One file failed the whole call: each on its own, so the others are staged and the failure named.
          for (const filepath of adds) await git.add({ ...repo(dir), filepath });
        }
      }
      // The file is gone: record its deletion.
      for (const filepath of gone) await git.remove({ ...repo(dir), filepath });
    }
  }

  async function unstage(dir: string, paths: string[]): Promise<void> {
    for (const filepath of paths) await git.resetIndex({ ...repo(dir), filepath });
  }

  async function commit(dir: string, message: string): Promise<string> {
    const { conflicted, mergeInProgress } = await conflictState(dir);
    if (conflicted.length > 0) throw new GitOperationError(UNRESOLVED_CONFLICTS);
    const identity = await readCommitIdentity(dir);
    let parent: string[] | undefined;
    if (mergeInProgress) {
      const head = await resolveHeadCommit(dir);
      const merged = (await readText(gitFile(dir, "MERGE_HEAD")))?.trim();
      if (head && merged) parent = [head, merged];
    }
    // Without parents given, the library tests for an object only to skip writing one that exists.
    if (!parent) takeUnknownObjectsForMissing();
    const oid = await git.commit({ ...repo(dir), message: message.trim(), author: identity, committer: identity, ...(parent ? { parent } : {}) });
    if (mergeInProgress) {
      for (const name of ["MERGE_HEAD", "MERGE_MSG", "MERGE_MODE"]) await fs.promises.unlink(gitFile(dir, name)).catch(() => undefined);
    }
    return oid;
  }

  async function discard(dir: string, paths: string[]): Promise<void> {
    const rows = (await git.statusMatrix({ ...repo(dir), filepaths: paths })) as StatusMatrixRow[];
    const untracked = rows.filter(([, head, workdir, stage]) => head === 0 && workdir === 2 && stage === 0).map(([path]) => path);
    const restored = rows.filter(([path]) => !untracked.includes(path)).map(([path]) => path);
    if (restored.length > 0) await git.checkout({ ...repo(dir), ref: "HEAD", filepaths: restored, force: true, noUpdateHead: true });
    for (const path of untracked) await fs.promises.unlink(absolute(dir, path).replace(/\/{2,}/g, "/")).catch(() => undefined);
  }

  async function addRemote(dir: string, name: string, input: string): Promise<void> {
    const url = stripRemoteUserinfo(normalizeRemoteUrl(input)).url;
    if (url === "") throw new GitOperationError(REMOTE_URL_REQUIRED);
    if (!/^https?:\/\//i.test(url)) throw new GitOperationError(HTTPS_REMOTE_REQUIRED);
    const existing = (await listRemotesRaw(dir)).find((remote) => remote.name === name);
    if (existing?.url === url) return;
    await git.addRemote({ ...repo(dir), remote: name, url });
  }

  async function fetch(dir: string): Promise<void> {
    const remote = await firstRemote(dir);
    await git.fetch({ ...repo(dir), ...network(), remote: remote.name, url: normalizeRemoteUrl(remote.url), singleBranch: false, tags: false });
    lastFetchByProject.set(dir, Date.now());
  }

  async function pull(dir: string): Promise<void> {
    const remote = await firstRemote(dir);
    const identity = await readCommitIdentity(dir);
    const { branch } = await currentBranchInfo(dir);
    const url = normalizeRemoteUrl(remote.url);
    if (branch && !(await resolveHeadCommit(dir))) {
      await pullIntoUnbornBranch(dir, remote.name, url, branch);
    } else {
      await git.pull({
        fs,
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
  async function pullIntoUnbornBranch(dir: string, remote: string, url: string, branch: string): Promise<void> {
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
  async function treeObjects(dir: string, roots: string[], known: Set<string>): Promise<string[]> {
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
  async function readAheadForPush(dir: string, remote: string, branch: string): Promise<void> {
    const local = await git.resolveRef({ ...repo(dir), ref: `refs/heads/${branch}` });
    const remoteTip = await git.resolveRef({ ...repo(dir), ref: `refs/remotes/${remote}/${branch}` }).catch(() => null);
    const { left: commits } = await divergence(commitLinks(dir), local, remoteTip, DIVERGENCE_LIMIT);
    const rootOf = async (oid: string) => (await git.readCommit({ ...repo(dir), oid })).commit.tree;
    const known = new Set(remoteTip ? await treeObjects(dir, [await rootOf(remoteTip)], new Set()) : []);
    const roots: string[] = [];
    for (const oid of commits) roots.push(await rootOf(oid));
    await prereadObjects(absolute(dir, ".git"), await treeObjects(dir, roots, known));
  }

  async function push(dir: string): Promise<void> {
    const remote = await firstRemote(dir);
    const { branch } = await currentBranchInfo(dir);
    if (!branch) throw new GitOperationError(NO_CURRENT_BRANCH);
    await readAheadForPush(dir, remote.name, branch).catch(() => undefined);
    const result = await git.push({ ...repo(dir), ...network(), remote: remote.name, url: normalizeRemoteUrl(remote.url), ref: branch, remoteRef: branch, force: false });
    if (result && !result.ok) throw new Error(`Push rejected: ${result.error ?? "the remote refused the update"}`);
  }

  async function createBranch(dir: string, input: string): Promise<void> {
    const name = input.trim().replace(/^refs\/heads\//i, "");
    if (name === "") throw new GitOperationError(BRANCH_NAME_REQUIRED);
    if (name.includes("..") || name.startsWith("/") || name.endsWith("/")) throw new GitOperationError(INVALID_BRANCH_NAME);
    const head = await resolveHeadCommit(dir);
    const branches = await listLocalBranches(dir);
    if (!head) {
      await writeHeadRef(dir, name);
      return;
    }
    if (branches.includes(name)) {
      if ((await currentBranchInfo(dir)).branch === name) return;
      await git.checkout({ ...repo(dir), ref: name });
      return;
    }
    try {
      await git.branch({ ...repo(dir), ref: name, checkout: true });
    } catch {
      await writeBranchRef(dir, name, head);
      await git.checkout({ ...repo(dir), ref: name });
    }
    if (!(await listLocalBranches(dir)).includes(name)) {
      await writeBranchRef(dir, name, head);
      await writeHeadRef(dir, name);
    }
  }

  async function checkout(dir: string, branch: string): Promise<void> {
    if (!(await resolveHeadCommit(dir))) {
      await writeHeadRef(dir, branch);
      return;
    }
    if (!(await listLocalBranches(dir)).includes(branch)) throw new GitOperationError(`Branch "${branch}" does not exist. Create it first.`);
    await git.checkout({ ...repo(dir), ref: branch });
  }

  async function log(dir: string, limit = 50): Promise<GitCommitEntry[]> {
    try {
      const branches = await listLocalBranches(dir);
      const { branch: current } = await currentBranchInfo(dir);
      const tips = new Map<string, string>();
      const sets = new Map<string, Set<string>>();
      const histories = new Map<string, Awaited<ReturnType<typeof git.log>>>();
      for (const name of branches) {
        const tip = await git.resolveRef({ ...repo(dir), ref: `refs/heads/${name}` }).catch(() => null);
        if (!tip) continue;
        tips.set(name, tip);
        const history = await git.log({ ...repo(dir), ref: `refs/heads/${name}`, depth: limit }).catch(() => null);
        if (history) {
          histories.set(name, history);
          sets.set(name, new Set(history.map((entry) => entry.oid)));
        }
      }
      const start = current && tips.has(current) ? `refs/heads/${current}` : "HEAD";
      const base = await git.log({ ...repo(dir), ref: start, depth: limit }).catch(() => null);
      if (!base) return [];
      const collected = [...base];
      const seen = new Set(base.map((entry) => entry.oid));
      for (const name of branches) {
        for (const entry of histories.get(name) ?? []) {
          if (seen.has(entry.oid)) continue;
          seen.add(entry.oid);
          collected.push(entry);
        }
      }
      return collected
        .map((entry, order) => ({ entry, order }))
        .sort((a, b) => b.entry.commit.author.timestamp - a.entry.commit.author.timestamp || a.order - b.order)
        .slice(0, limit)
        .map(({ entry }) => ({
          oid: entry.oid,
          message: entry.commit.message,
          author: entry.commit.author.name,
          email: entry.commit.author.email,
          timestamp: entry.commit.author.timestamp * 1000,
          branches: branches.filter((name) => sets.get(name)?.has(entry.oid)),
          tips: branches.filter((name) => tips.get(name) === entry.oid),
        }));
    } catch {
      return [];
    }
  }

  async function readCommitFileText(dir: string, oid: string | null, filepath: string): Promise<string | null> {
    if (!oid) return null;
    try {
      return decodeUtf8((await git.readBlob({ ...repo(dir), oid, filepath })).blob);
    } catch {
      return null;
    }
  }

  async function readWorkTreeText(dir: string, path: string): Promise<string | null> {
    return readText(absolute(dir, path));
  }

  async function matrixRow(dir: string, path: string): Promise<StatusMatrixRow | null> {
    const rows = (await git.statusMatrix({ ...repo(dir), filepaths: [path] })) as StatusMatrixRow[];
    return rows.find(([rowPath]) => rowPath === path) ?? null;
  }

  async function readIndexSideText(dir: string, path: string): Promise<string | null> {
    try {
      const head = await resolveHeadCommit(dir);
      const row = await matrixRow(dir, path);
      if (!row) return head ? readCommitFileText(dir, head, path) : null;
      const [, headCode, workdir, stage] = row;
      if (headCode === 0 && stage === 2) return readWorkTreeText(dir, path);
      if (headCode === 1 && workdir === 0 && stage === 0) return readCommitFileText(dir, head, path);
      if (stage === 2 || stage === 3) {
        const text = await readWorkTreeText(dir, path);
        if (text !== null) return text;
      }
      return headCode === 1 ? readCommitFileText(dir, head, path) : readWorkTreeText(dir, path);
    } catch {
      return readWorkTreeText(dir, path);
    }
  }

  async function getFileDiff(dir: string, path: string, options: { staged?: boolean; status?: string } = {}): Promise<FileDiff> {
    const staged = Boolean(options.staged);
    let status = options.status ?? "modified";
    try {
      const row = await matrixRow(dir, path);
      const entries = row ? mapStatusMatrixRow(row) : [];
      const entry = entries.find((candidate) => candidate.staged === staged) ?? entries[0];
      if (entry) status = entry.status;
    } catch {
      // The given status stands.
    }
    const headText = await readCommitFileText(dir, await resolveHeadCommit(dir), path);
    const indexText = await readIndexSideText(dir, path);
    const workText = await readWorkTreeText(dir, path);
    const first = (...texts: Array<string | null>) => texts.find((text) => text !== null) ?? "";
    let oldText: string;
    let newText: string;
    if (staged && status === "deleted") [oldText, newText] = [first(headText, indexText), ""];
    else if (staged) [oldText, newText] = [first(headText), first(indexText, workText)];
    else if (status === "untracked" || status === "added") [oldText, newText] = ["", first(workText, indexText)];
    else if (status === "deleted") [oldText, newText] = [first(indexText, headText), ""];
    else [oldText, newText] = [first(indexText, headText), first(workText)];
    return buildFileDiff({ path, absolutePath: absolute(dir, path), staged, status, oldText, newText });
  }

  async function resolveConflict(dir: string, path: string, side: "ours" | "theirs"): Promise<void> {
    if (!isWorkTreePath(path)) throw new GitOperationError(REFUSED_CONFLICT_PATH);
    let commit: string | null;
    if (side === "ours") {
      commit = await git.resolveRef({ ...repo(dir), ref: "HEAD" });
    } else {
      commit =
        (await git.resolveRef({ ...repo(dir), ref: "MERGE_HEAD" }).catch(() => null)) ?? (await git.resolveRef({ ...repo(dir), ref: "REBASE_HEAD" }).catch(() => null));
      if (!commit) throw new GitOperationError(NO_MERGE_HEAD);
    }
    // The side's bytes as they are, so a file that is not text comes back whole.
    const { blob } = await git.readBlob({ ...repo(dir), oid: commit, filepath: path });
    await fs.promises.writeFile(absolute(dir, path), blob);
    await git.add({ ...repo(dir), filepath: path });
  }

  return {
    status,
    init,
    stage,
    unstage,
    commit,
    discard,
    listRemotes: async (dir: string) => (await listRemotesRaw(dir)).map(({ name, url }) => ({ name, url: redactUserinfo(url) })),
    addRemote,
    removeRemote: (dir: string, name: string) => git.deleteRemote({ ...repo(dir), remote: name }),
    fetch,
    pull,
    push,
    currentBranch: async (dir: string) => (await currentBranchInfo(dir)).branch,
    listBranches: listLocalBranches,
    createBranch,
    checkout,
    log,
    getFileDiff,
    resolveConflict,
  };
}

type RawOperations = ReturnType<typeof createOperations>;
export type GitOperations = RawOperations;

/** A new operations object; each operation is one step of the page's git command chain, its failure worded for the user. */
export function createGitOperations(): GitOperations {
  const raw = createOperations();
  const wrapped = {} as Record<string, unknown>;
  for (const [name, operation] of Object.entries(raw)) {
    wrapped[name] = (...args: unknown[]) => runGitOperation(() => (operation as (...a: unknown[]) => Promise<unknown>)(...args));
  }
  return wrapped as GitOperations;
}

let operations: GitOperations | null = null;

/** The page's one operations object. */
export function getGitOperations(): GitOperations {
  operations ??= createGitOperations();
  return operations;
}
