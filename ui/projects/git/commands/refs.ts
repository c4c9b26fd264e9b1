import git from "isomorphic-git";
import { decodeUtf8 } from "../../format";
import { GitOperationError } from "../formatGitError";
import { mergeLocalBranches, parseSymbolicHeadBranch } from "../statusRows";
import { DEFAULT_GIT_IDENTITY, INVALID_BRANCH_NAME, NO_REMOTES, type GitIdentity, type GitRemoteEntry } from "./records";
import { gitFile, gitFs, repo } from "./repository";

// The repository's references, remotes and identity, read and written as git lays them out.

export async function readText(path: string): Promise<string | null> {
  try {
    return decodeUtf8((await gitFs().promises.readFile(path)) as Uint8Array);
  } catch {
    return null;
  }
}

export async function readHeadFileBranch(dir: string): Promise<string | null> {
  const text = await readText(gitFile(dir, "HEAD"));
  return text === null ? null : parseSymbolicHeadBranch(text);
}

export async function currentBranchInfo(dir: string): Promise<{ branch: string | null; detached: boolean }> {
  const branch = await git.currentBranch({ ...repo(dir), test: true }).catch(() => undefined);
  if (branch) return { branch, detached: false };
  const named = await readHeadFileBranch(dir);
  return named ? { branch: named, detached: false } : { branch: null, detached: true };
}

export async function resolveHeadCommit(dir: string): Promise<string | null> {
  return git.resolveRef({ ...repo(dir), ref: "HEAD" }).catch(() => null);
}

export async function listBranchRefFiles(dir: string, folder = gitFile(dir, "refs/heads"), prefix = ""): Promise<string[]> {
  let names: string[];
  try {
    names = await gitFs().promises.readdir(folder);
  } catch {
    return [];
  }
  const found: string[] = [];
  for (const name of names) {
    if (!name || name === "." || name === "..") continue;
    const path = `${folder}/${name}`;
    const stat = await gitFs().promises.lstat(path).catch(() => null);
    if (!stat) continue;
    const branch = prefix ? `${prefix}/${name}` : name;
    if (stat.isDirectory()) found.push(...(await listBranchRefFiles(dir, path, branch)));
    else found.push(branch);
  }
  return found;
}

export async function listLocalBranches(dir: string): Promise<string[]> {
  const fromLibrary = await git.listBranches(repo(dir)).catch(() => [] as string[]);
  const fromFiles = await listBranchRefFiles(dir);
  const joined = [...new Set([...fromLibrary, ...fromFiles].filter((name) => name.trim() !== ""))].sort((a, b) => a.localeCompare(b));
  return mergeLocalBranches(joined, await readHeadFileBranch(dir));
}

export async function writeHeadRef(dir: string, name: string): Promise<void> {
  await gitFs().promises.writeFile(gitFile(dir, "HEAD"), `ref: refs/heads/${name}\n`);
}

export async function writeBranchRef(dir: string, name: string, oid: string): Promise<void> {
  const segments = name.split("/").filter((segment) => segment !== "");
  if (segments.length === 0) throw new GitOperationError(INVALID_BRANCH_NAME);
  let folder = gitFile(dir, "refs/heads");
  for (const segment of segments.slice(0, -1)) {
    folder = `${folder}/${segment}`;
    await gitFs().promises.mkdir(folder).catch(() => undefined);
  }
  await gitFs().promises.writeFile(`${gitFile(dir, "refs/heads")}/${segments.join("/")}`, `${oid.trim()}\n`);
}

export async function readCommitIdentity(dir: string): Promise<GitIdentity> {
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

export async function listRemotesRaw(dir: string): Promise<GitRemoteEntry[]> {
  return (await git.listRemotes(repo(dir))).map(({ remote, url }) => ({ name: remote, url }));
}

export async function firstRemote(dir: string): Promise<GitRemoteEntry> {
  const remotes = await listRemotesRaw(dir);
  if (remotes.length === 0) throw new GitOperationError(NO_REMOTES);
  return remotes[0]!;
}
