import git from "isomorphic-git";
import { preread, takeUnknownObjectsForMissing } from "../commandFs";
import { isWorkTreePath, REFUSED_CONFLICT_PATH } from "../conflictPath";
import { GitOperationError } from "../formatGitError";
import type { StatusMatrixRow } from "../statusRows";
import { DEFAULT_GIT_IDENTITY, NO_MERGE_HEAD, STAGE_BATCH_SIZE, UNRESOLVED_CONFLICTS } from "./records";
import { readCommitIdentity, readText, resolveHeadCommit } from "./refs";
import { absolute, gitFile, gitFs, repo } from "./repository";
import { conflictState } from "./status";

// Staging, committing, discarding and taking one side of a conflict.

export async function init(dir: string): Promise<void> {
  await git.init({ ...repo(dir), defaultBranch: "main" });
  await git.setConfig({ ...repo(dir), path: "user.name", value: DEFAULT_GIT_IDENTITY.name });
  await git.setConfig({ ...repo(dir), path: "user.email", value: DEFAULT_GIT_IDENTITY.email });
}

export async function stage(dir: string, paths: string[]): Promise<void> {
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

export async function unstage(dir: string, paths: string[]): Promise<void> {
  for (const filepath of paths) await git.resetIndex({ ...repo(dir), filepath });
}

export async function commit(dir: string, message: string): Promise<string> {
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
    for (const name of ["MERGE_HEAD", "MERGE_MSG", "MERGE_MODE"]) await gitFs().promises.unlink(gitFile(dir, name)).catch(() => undefined);
  }
  return oid;
}

export async function discard(dir: string, paths: string[]): Promise<void> {
  const rows = (await git.statusMatrix({ ...repo(dir), filepaths: paths })) as StatusMatrixRow[];
  const untracked = rows.filter(([, head, workdir, stage]) => head === 0 && workdir === 2 && stage === 0).map(([path]) => path);
  const restored = rows.filter(([path]) => !untracked.includes(path)).map(([path]) => path);
  if (restored.length > 0) await git.checkout({ ...repo(dir), ref: "HEAD", filepaths: restored, force: true, noUpdateHead: true });
  for (const path of untracked) await gitFs().promises.unlink(absolute(dir, path).replace(/\/{2,}/g, "/")).catch(() => undefined);
}

export async function resolveConflict(dir: string, path: string, side: "ours" | "theirs"): Promise<void> {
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
  await gitFs().promises.writeFile(absolute(dir, path), blob);
  await git.add({ ...repo(dir), filepath: path });
}
