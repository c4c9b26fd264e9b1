import "./installBuffer";
import git from "isomorphic-git";
import { inCommand } from "./commandFs";
import { toGitOperationError } from "./formatGitError";
import { redactUserinfo } from "./remoteUrl";
import { init, stage, unstage, commit, discard, resolveConflict } from "./commands/changes";
import { createBranch, checkout } from "./commands/branches";
import { log, getFileDiff } from "./commands/history";
import { currentBranchInfo, listLocalBranches, listRemotesRaw } from "./commands/refs";
import { addRemote, fetch, pull, push } from "./commands/remotes";
import { repo } from "./commands/repository";
import { status } from "./commands/status";

// The page's git operations, each a command of its module in commands/ (the only
// place that calls the git library). Every operation takes the project folder
// (the one holding .git) and runs as one step of the page's git command chain,
// so two operations never write the index at once.

export * from "./commands/records";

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

const commands = {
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

export type GitOperations = typeof commands;

/** A new operations object; each operation is one step of the page's git command chain, its failure worded for the user. */
export function createGitOperations(): GitOperations {
  const wrapped = {} as Record<string, unknown>;
  for (const [name, operation] of Object.entries(commands)) {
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
