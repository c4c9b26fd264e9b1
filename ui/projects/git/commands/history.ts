import git from "isomorphic-git";
import { buildFileDiff, type FileDiff } from "../../diff";
import { decodeUtf8 } from "../../format";
import { mapStatusMatrixRow, type StatusMatrixRow } from "../statusRows";
import type { GitCommitEntry } from "./records";
import { currentBranchInfo, listLocalBranches, readText, resolveHeadCommit } from "./refs";
import { absolute, repo } from "./repository";

// The commit log and a file's diff between HEAD, the index and the work tree.

export async function log(dir: string, limit = 50): Promise<GitCommitEntry[]> {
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

export async function readCommitFileText(dir: string, oid: string | null, filepath: string): Promise<string | null> {
  if (!oid) return null;
  try {
    return decodeUtf8((await git.readBlob({ ...repo(dir), oid, filepath })).blob);
  } catch {
    return null;
  }
}

export async function readWorkTreeText(dir: string, path: string): Promise<string | null> {
  return readText(absolute(dir, path));
}

export async function matrixRow(dir: string, path: string): Promise<StatusMatrixRow | null> {
  const rows = (await git.statusMatrix({ ...repo(dir), filepaths: [path] })) as StatusMatrixRow[];
  return rows.find(([rowPath]) => rowPath === path) ?? null;
}

export async function readIndexSideText(dir: string, path: string): Promise<string | null> {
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

export async function getFileDiff(dir: string, path: string, options: { staged?: boolean; status?: string } = {}): Promise<FileDiff> {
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
