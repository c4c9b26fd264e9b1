// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeTestStore } from "../../foundation/appStore/testStore";
import type { FileDiff } from "../diff";
import type { GitStatus } from "./operations";

// The operations stand apart: these tests are about the slice and the course
// of the actions; the operations meet a real repository in the browser tests.
const operations = vi.hoisted(() => ({
  status: vi.fn(),
  log: vi.fn(),
  listBranches: vi.fn(),
  stage: vi.fn(),
  commit: vi.fn(),
  createBranch: vi.fn(),
  getFileDiff: vi.fn(),
  fetch: vi.fn(),
}));
vi.mock("./operations", async (original) => ({ ...(await original<typeof import("./operations")>()), getGitOperations: () => operations }));

const git = await import(".");
await import("./register");

const PROJECT = { projectPath: "/p", workspaceRootPath: "/p/korvane", workspaceName: "P" };

function statusWith(changes: GitStatus["changes"], branch = "main"): GitStatus {
  return { enabled: true, projectPath: "/p", branch, detachedHead: false, changes, ahead: 0, behind: 0, hasRemote: false, remotes: [], upstream: null, lastFetchedAt: null, mergeInProgress: false, rebaseInProgress: false, skippedPaths: [] };
}

function boundStore() {
  const store = makeTestStore();
  store.dispatch(git.setGitProjectBound(PROJECT));
  return store;
}

beforeEach(() => {
  for (const fn of Object.values(operations)) fn.mockReset();
  operations.status.mockResolvedValue(statusWith([]));
  operations.log.mockResolvedValue([]);
  operations.listBranches.mockResolvedValue(["main"]);
});

describe("the git slice", () => {
  it("keeps the error and success lines apart: whichever is reported last wins", () => {
    const store = boundStore();
    store.dispatch(git.setGitError("broken"));
    store.dispatch(git.setGitSuccess("Committed changes"));
    expect(store.getState().git).toMatchObject({ lastError: null, lastSuccess: "Committed changes" });
    store.dispatch(git.setGitError("broken again"));
    expect(store.getState().git).toMatchObject({ lastError: "broken again", lastSuccess: null });
  });

  it("drops the diff selection on leaving the changes view and keeps it there", () => {
    const store = boundStore();
    store.dispatch(git.setGitSelectedDiff({ path: "a", staged: false }));
    store.dispatch(git.setGitView("changes"));
    expect(store.getState().git.selectedDiff).toEqual({ path: "a", staged: false });
    store.dispatch(git.setGitView("sync"));
    expect(store.getState().git).toMatchObject({ selectedDiff: null, activeDiff: null, view: "sync" });
  });

  it("goes back to its initial state when the project is cleared", () => {
    const store = boundStore();
    store.dispatch(git.setGitCommitMessage("wip"));
    store.dispatch(git.clearGitProject());
    expect(store.getState().git).toEqual(git.initialGitState());
  });
});

describe("the repository actions", () => {
  it("refuses a commit with a blank message or nothing staged, without calling git", async () => {
    const store = boundStore();
    store.dispatch(git.setGitCommitMessage("   "));
    await expect(store.dispatch(git.commitGitChanges()).unwrap()).rejects.toBe("Enter a commit message.");
    expect(store.getState().git.lastError).toBe("Enter a commit message.");
    store.dispatch(git.setGitCommitMessage("First"));
    store.dispatch(git.setGitStatus(statusWith([{ path: "a", status: "untracked", staged: false }])));
    await expect(store.dispatch(git.commitGitChanges()).unwrap()).rejects.toBe("Nothing staged");
    expect(store.getState().git.lastError).toBe("Stage at least one file before committing.");
    expect(operations.commit).not.toHaveBeenCalled();
  });

  it("commits the trimmed message, empties the box and reports the sentence", async () => {
    const store = boundStore();
    store.dispatch(git.setGitCommitMessage("  First  "));
    store.dispatch(git.setGitStatus(statusWith([{ path: "a", status: "added", staged: true }])));
    await store.dispatch(git.commitGitChanges()).unwrap();
    expect(operations.commit).toHaveBeenCalledWith("/p", "First");
    expect(store.getState().git).toMatchObject({ commitMessage: "", lastSuccess: "Committed changes", busy: false });
  });

  it("stages nothing for an empty list and never marks busy", async () => {
    const store = makeTestStore();
    const seen: boolean[] = [];
    store.subscribe(() => seen.push(store.getState().git.busy));
    await store.dispatch(git.stageGitPaths([])).unwrap();
    expect(seen.filter(Boolean)).toEqual([]);
    expect(operations.stage).not.toHaveBeenCalled();
  });

  it("records a git failure's sentence unchanged and ends rejected with it", async () => {
    const store = boundStore();
    operations.fetch.mockRejectedValue(new git.GitOperationError("No remotes configured. Add a remote first."));
    await expect(store.dispatch(git.fetchGitRemote()).unwrap()).rejects.toBe("No remotes configured. Add a remote first.");
    expect(store.getState().git).toMatchObject({ lastError: "No remotes configured. Add a remote first.", busy: false });
  });

  it("refreshes nothing while busy, and answers null without a project", async () => {
    expect(await makeTestStore().dispatch(git.refreshGitStatus()).unwrap()).toBeNull();
    const store = boundStore();
    const current = statusWith([{ path: "x", status: "modified", staged: false }]);
    store.dispatch(git.setGitStatus(current));
    store.dispatch(git.setGitBusy(true));
    expect(await store.dispatch(git.refreshGitStatus()).unwrap()).toEqual(current);
    expect(operations.status).not.toHaveBeenCalled();
  });

  it("shows only the diff of the file picked last when answers arrive out of order", async () => {
    const store = boundStore();
    const answers: Array<(diff: FileDiff) => void> = [];
    operations.getFileDiff.mockImplementation(() => new Promise<FileDiff>((resolve) => answers.push(resolve)));
    const first = store.dispatch(git.selectGitFileDiff({ path: "a", staged: false }));
    const second = store.dispatch(git.selectGitFileDiff({ path: "b", staged: false }));
    const diffOf = (path: string) => ({ path }) as FileDiff;
    answers[1]!(diffOf("b"));
    await second;
    answers[0]!(diffOf("a"));
    await first;
    expect(store.getState().git.activeDiff).toEqual({ path: "b" });
  });

  it("reports a rename for a branch made before the first commit", async () => {
    const store = boundStore();
    await store.dispatch(git.createGitBranch(" feature/x ")).unwrap();
    expect(operations.createBranch).toHaveBeenCalledWith("/p", "feature/x");
    expect(store.getState().git.lastSuccess).toBe("Branch renamed to feature/x. Commit once so new branches are kept separately.");
  });

  it("opens one git tab and shows it again the second time", async () => {
    const store = boundStore();
    const id = await store.dispatch(git.openGitUiTab()).unwrap();
    store.dispatch({ type: "tabs/addTab", payload: { title: "other" } });
    expect(await store.dispatch(git.openGitUiTab()).unwrap()).toBe(id);
    expect(store.getState().tabs.tabs.filter((tab) => tab.kind === "git")).toHaveLength(1);
    expect(store.getState().tabs.activeTabId).toBe(id);
  });
});

describe("the question before a branch switch", () => {
  it.each([
    { dirty: false, unsaved: false, question: null },
    { dirty: false, unsaved: true, question: `Switch to "dev"?\n\n${git.UNSAVED_TABS_LINE}\n\n` },
    { dirty: true, unsaved: false, question: `Switch to "dev"?\n\n${git.UNCOMMITTED_CHANGES_LINE}\n\n${git.SWITCH_MAY_FAIL_LINE}` },
    { dirty: true, unsaved: true, question: `Switch to "dev"?\n\n${git.UNCOMMITTED_CHANGES_LINE}\n${git.UNSAVED_TABS_LINE}\n\n${git.SWITCH_MAY_FAIL_LINE}` },
  ])("dirty $dirty, unsaved $unsaved", ({ dirty, unsaved, question }) => {
    expect(git.checkoutQuestion("dev", { dirty, unsaved })).toBe(question);
  });
});
