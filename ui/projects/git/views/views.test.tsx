import { act } from "react";
import { Provider } from "react-redux";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeTestStore } from "../../../foundation/appStore/testStore";
import { installFakeBridge } from "../../../foundation/host/testing";
import { click, getByRole, nextTick, render } from "../../../foundation/kit/testing";
import type { RequestRecord } from "../../../foundation/model";
import { buildFileDiff } from "../../diff";
import type { GitChangeEntry } from "../statusRows";
import type { GitCommitEntry, GitStatus } from "../operations";

// The views and the conflict commands over the real store; the repository
// operations stand apart (they meet real repositories in the browser tests)
// and a fake host answers file reads.
const operations = vi.hoisted(() => ({
  status: vi.fn(),
  log: vi.fn(),
  listBranches: vi.fn(),
  stage: vi.fn(),
  commit: vi.fn(),
  resolveConflict: vi.fn(),
}));
vi.mock("../operations", async (original) => ({ ...(await original<typeof import("../operations")>()), getGitOperations: () => operations }));

const host = { files: new Map<string, string>(), answers: [] as boolean[], asked: [] as string[] };
// The page's own confirmation box.
const confirmBox = (message?: string) => {
  host.asked.push(String(message));
  return host.answers.shift() ?? false;
};
installFakeBridge({
  invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
    if (cmd === "plugin:fs|read_text_file") {
      const text = host.files.get(String(args.path));
      if (text === undefined) throw "No such file or directory (os error 2)";
      return text;
    }
    throw `unexpected ${cmd}`;
  },
});
const git = await import("..");
const { setFilesystemCollections } = await import("../../../foundation/collections");
await import("../register");
const { GitChangesView } = await import("./changes/GitChangesView");
const { GitHistoryView } = await import("./history/GitHistoryView");
const { GitDiffView } = await import("./diff/GitDiffView");
const { GitConflictBar } = await import("./conflicts/GitConflictBar");

const PROJECT = { projectPath: "/p", workspaceRootPath: "/p/korvane", workspaceName: "P" };

const statusWith = (changes: GitChangeEntry[], extra: Partial<GitStatus> = {}): GitStatus => ({
  enabled: true,
  projectPath: "/p",
  branch: "main",
  detachedHead: false,
  changes,
  ahead: 0,
  behind: 0,
  hasRemote: false,
  remotes: [],
  upstream: null,
  lastFetchedAt: null,
  mergeInProgress: false,
  rebaseInProgress: false,
  skippedPaths: [],
  ...extra,
});

const change = (path: string, status: GitChangeEntry["status"], staged = false): GitChangeEntry => ({ path, status, staged });

function storeWith(changes: GitChangeEntry[], extra: Partial<GitStatus> = {}) {
  const store = makeTestStore();
  store.dispatch(git.setGitProjectBound(PROJECT));
  store.dispatch(git.setGitStatus(statusWith(changes, extra)));
  return store;
}

type Store = ReturnType<typeof storeWith>;
const show = (store: Store, node: React.ReactNode) => render(<Provider store={store}>{node}</Provider>);
const settle = () => act(async () => { for (let turn = 0; turn < 10; turn += 1) await nextTick(); });
const rows = (mode: string) => Array.from(document.querySelectorAll<HTMLElement>(`[data-change-row^="${mode}:"]`));
const text = () => document.body.textContent ?? "";

function typeMessage(value: string) {
  const field = getByRole("textbox", "Commit message") as HTMLTextAreaElement;
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
  return field;
}

const ctrlEnter = (target: Element) => {
  const event = new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true, cancelable: true });
  act(() => void target.dispatchEvent(event));
  return event;
};

beforeEach(() => {
  vi.spyOn(window, "confirm").mockImplementation(confirmBox);
  for (const fn of Object.values(operations)) fn.mockReset();
  operations.status.mockImplementation(async () => statusWith([]));
  operations.log.mockResolvedValue([]);
  operations.listBranches.mockResolvedValue(["main"]);
  host.files.clear();
  host.answers = [];
  host.asked = [];
});

describe("the changes view", () => {
  it("lists a file changed in the index and again on disk in both groups, highlighting only the selected side", async () => {
    const store = storeWith([change("a.txt", "modified", true), change("b.txt", "untracked"), change("a.txt", "modified")]);
    operations.status.mockImplementation(async () => store.getState().git.status);
    show(store, <GitChangesView />);
    expect(text()).toContain("Staged (1)");
    expect(text()).toContain("Changes (2)");
    click(rows("unstaged").find((row) => row.dataset.changeRow === "unstaged:a.txt:modified")!);
    await settle();
    expect(store.getState().git.selectedDiff).toEqual({ path: "a.txt", staged: false });
    expect(document.querySelectorAll("[aria-current=true]")).toHaveLength(1);
    expect(document.querySelector("[aria-current=true]")!.getAttribute("data-change-row")).toBe("unstaged:a.txt:modified");
  });

  it.each([
    ["busy", { busy: true, message: "m", staged: true, conflicted: false }, "Git is busy"],
    ["a conflict open", { busy: false, message: "m", staged: true, conflicted: true }, "Resolve 1 conflict before committing"],
    ["only blanks typed", { busy: false, message: "   ", staged: true, conflicted: false }, "Enter a commit message"],
    ["nothing staged", { busy: false, message: "m", staged: false, conflicted: false }, "Stage files before committing"],
  ])("with %s, Ctrl+Enter neither commits nor breaks the line, and the reason shows", async (_, state, reason) => {
    const changes = [change("s.txt", "added", state.staged), ...(state.conflicted ? [change("c.txt", "conflicted")] : [])];
    const store = storeWith(changes);
    show(store, <GitChangesView />);
    const field = typeMessage(state.message);
    if (state.busy) store.dispatch(git.setGitBusy(true));
    await settle();
    expect(ctrlEnter(field).defaultPrevented).toBe(true);
    await settle();
    expect(operations.commit).not.toHaveBeenCalled();
    expect(getByRole("button", "Commit Changes" + (state.staged ? " (1)" : "")).hasAttribute("disabled")).toBe(true);
    expect(getByRole("button", "Commit Changes" + (state.staged ? " (1)" : "")).getAttribute("title")).toBe(reason);
    expect(text()).toContain(reason);
  });

  it("commits the trimmed message on Ctrl+Enter once ready, and clears the box", async () => {
    const store = storeWith([change("s.txt", "added", true)]);
    show(store, <GitChangesView />);
    const field = typeMessage("  First commit \n");
    expect(getByRole("button", "Commit Changes (1)").getAttribute("title")).toBe("Commit (Ctrl/Cmd+Enter)");
    ctrlEnter(field);
    await settle();
    expect(operations.commit).toHaveBeenCalledWith("/p", "First commit");
    expect(store.getState().git).toMatchObject({ commitMessage: "", lastSuccess: "Committed changes" });
  });

  it("keeps every staging control and the box still while git is busy, but rows still select", async () => {
    const store = storeWith([change("a.txt", "modified", true), change("b.txt", "untracked")]);
    show(store, <GitChangesView />);
    store.dispatch(git.setGitBusy(true));
    await settle();
    for (const name of ["Stage b.txt", "Unstage a.txt", "Stage all", "Discard all unstaged"]) expect(getByRole("button", name).hasAttribute("disabled")).toBe(true);
    expect(getByRole("textbox", "Commit message").hasAttribute("disabled")).toBe(true);
    click(rows("unstaged")[0]!);
    expect(store.getState().git.selectedDiff).toEqual({ path: "b.txt", staged: false });
  });

  it("stages every unstaged path from the tip, and asks before discarding them", async () => {
    const store = storeWith([change("a.txt", "modified"), change("b.txt", "untracked"), change("c.txt", "deleted")]);
    const unchanged = store.getState().git.status;
    operations.status.mockImplementation(async () => unchanged);
    show(store, <GitChangesView />);
    expect(text()).toContain("Tip: click Stage all (3), then commit.");
    click(getByRole("button", "Stage all"));
    await settle();
    expect(operations.stage).toHaveBeenCalledWith("/p", ["a.txt", "b.txt", "c.txt"]);
    click(getByRole("button", "Discard all unstaged"));
    await settle();
    expect(host.asked).toEqual(["Discard local changes in 3 file(s)? This cannot be undone."]);
    expect(store.getState().git.lastSuccess).toBeNull();
  });

  it("puts conflicted files first with the notice, and says when there is nothing to commit", () => {
    show(storeWith([change("a.txt", "modified"), change("b.txt", "conflicted"), change("c.txt", "weird" as never)]), <GitChangesView />);
    expect(rows("unstaged").map((row) => row.dataset.changeRow)).toEqual(["unstaged:b.txt:conflicted", "unstaged:a.txt:modified", "unstaged:c.txt:weird"]);
    expect(getByRole("alert").textContent).toContain("1 merge conflict — resolve before committing");
    expect(rows("unstaged")[2]!.textContent).toContain("?");
    expect(text()).toContain("No staged changes");
    document.body.innerHTML = "";
    show(storeWith([]), <GitChangesView />);
    expect(text()).toContain("Nothing to commit");
    expect(text()).not.toContain("Staged (");
  });

  it.each([
    [80, false],
    [81, true],
  ])("draws a group of %i entries virtualised: %s", (count, virtual) => {
    const many = Array.from({ length: count }, (_, index) => change(`f${index}.txt`, "untracked"));
    show(storeWith(many), <GitChangesView />);
    expect(document.querySelector("[data-virtual-list]") !== null).toBe(virtual);
    if (virtual) expect(rows("unstaged").length).toBeLessThan(count);
    else expect(rows("unstaged").length).toBe(count);
  });
});

describe("the history view", () => {
  const commit = (oid: string, message: string, branches: string[], tips: string[] = []): GitCommitEntry => ({
    oid: oid.repeat(40).slice(0, 40),
    message,
    author: "Cli",
    email: "cli@localhost",
    timestamp: Date.now() - 3 * 3600_000,
    branches,
    tips,
  });

  it("filters by branch, and a detached head offers HEAD with no commits on it", () => {
    const store = storeWith([], { branch: "HEAD", detachedHead: true });
    store.dispatch(git.setGitCommits([commit("b", "On feature", ["feature"], ["feature"]), commit("a", "Base\n\nbody", ["feature", "main"], ["main"])]));
    store.dispatch(git.setGitBranches(["main", "feature"]));
    show(store, <GitHistoryView />);
    expect(text()).toContain("2 shown · all branches");
    const select = document.querySelector<HTMLSelectElement>('select[aria-label="Filter commits by branch"]')!;
    expect(Array.from(select.options).map((option) => option.textContent)).toEqual(["All branches", "feature", "HEAD (current)", "main"]);
    expect(text()).toContain("3h ago");
    const choose = (value: string) =>
      act(() => {
        select.value = value;
        select.dispatchEvent(new Event("change", { bubbles: true }));
      });
    choose("main");
    expect(text()).toContain("1 shown · on main");
    expect(text()).toContain("Base");
    expect(text()).not.toContain("On feature");
    choose("HEAD");
    expect(text()).toContain("No commits on this branch filter.");
  });

  it("shows the empty state without a header when there are no commits", () => {
    show(storeWith([]), <GitHistoryView />);
    expect(text()).toContain("No commits yet");
    expect(document.querySelector("select")).toBeNull();
  });
});

describe("the diff view", () => {
  it.each([
    ["loading", null, true, "Loading…", "Loading diff…"],
    ["failed", null, false, "Diff", "Could not load this diff."],
  ])("%s without a diff", (_, diff, loading, title, body) => {
    show(storeWith([]), <GitDiffView diff={diff} loading={loading} onBack={() => {}} />);
    expect(getByRole("heading").textContent).toBe(title);
    expect(text()).toContain(body);
  });

  it("draws a modified file's hunk with numbers, signs and badge, and goes back", () => {
    const onBack = vi.fn();
    const diff = buildFileDiff({ path: "dir/a.txt", absolutePath: "/p/dir/a.txt", staged: true, status: "modified", oldText: "1\n2\n3\n", newText: "1\nTWO\n3\n" });
    show(storeWith([]), <GitDiffView diff={diff} loading={false} onBack={onBack} />);
    expect(getByRole("heading").textContent).toBe("a.txt");
    expect(text()).toContain("Staged Changes");
    expect(document.querySelector("[data-diff-badge]")!.textContent).toBe("MODIFIED");
    const lines = Array.from(document.querySelectorAll("[data-diff-line]")).map((row) => Array.from(row.children).map((cell) => cell.textContent));
    expect(lines).toEqual([
      ["1", "1", " ", "1"],
      ["2", "", "\u2212", "2"],
      ["", "2", "+", "TWO"],
      ["3", "3", " ", "3"],
    ]);
    expect(document.querySelector("[data-diff-no-newline]")).toBeNull();
    click(getByRole("button", "← Back to Overview"));
    expect(onBack).toHaveBeenCalled();
  });

  it("marks a last line that has no line break, as git does", () => {
    const diff = buildFileDiff({ path: "a.txt", absolutePath: "/p/a.txt", staged: false, status: "modified", oldText: "1\n2\n", newText: "1\n2" });
    show(storeWith([]), <GitDiffView diff={diff} loading={false} onBack={() => {}} />);
    const rows = Array.from(document.querySelectorAll("[data-diff-line], [data-diff-no-newline]")).map((row) => row.textContent);
    expect(rows).toEqual(["11 1", "2\u22122", "2+2", "\\ No newline at end of file"]);
  });
});

describe("conflict resolution", () => {
  const MARKED = "<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> feature\n";

  it("takes a side of a file that still has markers without asking, and names the side", async () => {
    const store = storeWith([change("a.txt", "conflicted")]);
    host.files.set("/p/a.txt", MARKED);
    await store.dispatch(git.resolveGitConflict({ path: "a.txt", side: "theirs" }));
    expect(host.asked).toEqual([]);
    expect(operations.resolveConflict).toHaveBeenCalledWith("/p", "a.txt", "theirs");
    expect(store.getState().git).toMatchObject({ busy: false, lastSuccess: "Resolved a.txt using theirs" });
  });

  it.each([
    ["cancelled", false, 0],
    ["confirmed", true, 1],
  ])("asks before a side replaces a file already without markers: %s", async (_, answer, calls) => {
    const store = storeWith([change("a.txt", "conflicted")]);
    host.files.set("/p/a.txt", "settled by hand\n");
    host.answers = [answer];
    await store.dispatch(git.resolveGitConflict({ path: "a.txt", side: "ours" }));
    expect(host.asked).toEqual(["This file has no conflict markers left. Replace it with our version?"]);
    expect(operations.resolveConflict).toHaveBeenCalledTimes(calls);
  });

  it.each([
    ["markers left, cancelled", MARKED, [false], 0, null],
    ["markers left, confirmed", MARKED, [true], 1, "Marked a.txt as resolved"],
    ["no markers", "<<<<<<< only\n>>>>>>> these\n", [], 1, "Marked a.txt as resolved"],
    ["an unreadable file", undefined, [], 1, "Marked a.txt as resolved"],
  ])("marks resolved with %s", async (_, content, answers, stages, success) => {
    const store = storeWith([change("a.txt", "conflicted")]);
    if (content !== undefined) host.files.set("/p/a.txt", content);
    host.answers = [...answers];
    await store.dispatch(git.markGitConflictResolved("a.txt"));
    expect(host.asked.length).toBe(answers.length);
    expect(operations.stage).toHaveBeenCalledTimes(stages);
    expect(store.getState().git).toMatchObject({ busy: false, lastError: null, lastSuccess: success });
  });

  it.each(["../outside.txt", "/etc/hosts", ".git/config"])("refuses %s before reading or writing anything", async (path) => {
    const store = storeWith([]);
    await store.dispatch(git.resolveGitConflict({ path, side: "theirs" }));
    await store.dispatch(git.markGitConflictResolved(path));
    expect(operations.resolveConflict).not.toHaveBeenCalled();
    expect(operations.stage).not.toHaveBeenCalled();
    expect(store.getState().git.lastError).toBe(git.REFUSED_CONFLICT_PATH);
  });

  it("opens the request of a conflicted request file, or says none is open", async () => {
    const store = storeWith([]);
    const request = { id: "req-1", name: "Get", source_path: "collections/Shop/Get.zelk" } as RequestRecord;
    store.dispatch(setFilesystemCollections({ folders: [], requests: [request], rootFolderId: "root", rootPath: "/p/korvane", projectName: "P" }));
    store.dispatch(git.setGitView("commits"));
    const opened = await store.dispatch(git.openConflictZelk("korvane/collections/Shop/Get.zelk"));
    const state = store.getState();
    expect(opened.payload).toBe("req-1");
    expect(state.tabs.tabs.some((tab) => tab.requestId === "req-1")).toBe(true);
    expect(state.git.view).toBe("changes");
    await store.dispatch(git.openConflictZelk("korvane/collections/Shop/Other.zelk"));
    expect(store.getState().git.lastError).toBe("No open collection request for korvane/collections/Shop/Other.zelk");
    expect((await store.dispatch(git.openConflictZelk("notes.txt"))).payload).toBeNull();
  });

  it("labels their side by REBASE_HEAD during a rebase, and offers the request only for .zelk", () => {
    show(storeWith([change("a.zelk", "conflicted")], { rebaseInProgress: true }), <GitConflictBar path="a.zelk" />);
    expect(getByRole("button", "Accept theirs").getAttribute("title")).toBe("Keep their version (REBASE_HEAD)");
    expect(getByRole("button", "Open in Korvane")).toBeDefined();
  });
});
