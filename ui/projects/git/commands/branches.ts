import git from "isomorphic-git";
import { GitOperationError } from "../formatGitError";
import { BRANCH_NAME_REQUIRED, INVALID_BRANCH_NAME } from "./records";
import { currentBranchInfo, listLocalBranches, resolveHeadCommit, writeBranchRef, writeHeadRef } from "./refs";
import { repo } from "./repository";

// Making and checking out local branches.

export async function createBranch(dir: string, input: string): Promise<void> {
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

export async function checkout(dir: string, branch: string): Promise<void> {
  if (!(await resolveHeadCommit(dir))) {
    await writeHeadRef(dir, branch);
    return;
  }
  if (!(await listLocalBranches(dir)).includes(branch)) throw new GitOperationError(`Branch "${branch}" does not exist. Create it first.`);
  await git.checkout({ ...repo(dir), ref: branch });
}
