import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createAppStore } from "../ui/foundation/appStore";
import { fetchCollections } from "../ui/foundation/collections";
import { ensureDefaultWorkspace } from "../ui/foundation/db";
import { closeFilesystemProject, scheduleAutoSave, stopWatcher } from "../ui/projects/sync";
import { openRequest, setDraft, updateTab } from "../ui/foundation/store";
import { checkoutGitBranch, initializeCollectionGit, pullGitRemote } from "../ui/projects/git";
import "../ui/projects/git/register";
import "../ui/projects/sync/register";
import { startDataHost, type DataHost } from "./support/data-host";
import { startGitServer, type GitServer } from "./support/git-server.mjs";
import { folderRow, requestRow } from "./support/rows.mjs";

/*
 * A collection of the database exported into a git project, then pulled and
 * switched between branches, through the store over the real host (file
 * system, dialogs, git_http_request); the git command line is the oracle and
 * `git http-backend` on loopback the remote.
 */

process.env.DBUS_SESSION_BUS_ADDRESS = "unix:path=/nonexistent/korvane-test-bus";

// The page asks its questions with the browser's confirm; here the test answers them, each once.
const answers: boolean[] = [];
const asked: string[] = [];
globalThis.confirm = (question?: string) => {
  asked.push(question ?? "");
  const answer = answers.shift();
  if (answer === undefined) throw new Error(`unexpected question: ${question}`);
  return answer;
};

let host: DataHost;
let server: GitServer;
let home = "";
const store = createAppStore();

const cli = (dir: string, ...args: string[]) =>
  execFileSync("git", ["-C", dir, ...args], { encoding: "utf8", env: { ...process.env, GIT_AUTHOR_NAME: "Cli", GIT_AUTHOR_EMAIL: "cli@localhost", GIT_COMMITTER_NAME: "Cli", GIT_COMMITTER_EMAIL: "cli@localhost" } });
const lines = (text: string) => text.split("\n").filter(Boolean).sort();
const staged = (dir: string) => lines(cli(dir, "diff", "--cached", "--name-only"));

/** What the export of the seeded collection writes, relative to the project folder. */
const EXPORTED = lines(
  ["korvane/.gitignore", "korvane/workspace.json", "korvane/collections/Login.zelk", "korvane/collections/login (2).zelk", "korvane/collections/Auth/_folder.json", "korvane/collections/Auth/Token.zelk"].join("\n"),
);

function folder(name: string): string {
  const dir = join(home, name);
  mkdirSync(dir, { recursive: true });
  return dir;
}

const tabOf = (requestId: string) => store.getState().tabs.tabs.find((tab) => tab.requestId === requestId)!;
const draftOf = (requestId: string) => store.getState().request.drafts[tabOf(requestId).id]!;
const readRequest = (dir: string, path: string) => JSON.parse(readFileSync(join(dir, "korvane/collections", path), "utf8"));

async function exportShop(projectPath: string, ...replies: boolean[]) {
  answers.push(...replies);
  await host.queueDialogAnswers([projectPath]);
  return store.dispatch(initializeCollectionGit("Shop")).unwrap();
}

async function backToDatabase() {
  await store.dispatch(closeFilesystemProject()).unwrap();
  expect(store.getState().collections.sourceMode).toBe("sqlite");
}

beforeAll(async () => {
  host = await startDataHost();
  home = join(host.home, "work");
  await ensureDefaultWorkspace();
  host.sqlite(
    [
      folderRow("Shop", null, 1),
      folderRow("Auth", "Shop", 2),
      requestRow("r-login", "Shop", { name: "Login", sortOrder: 1 }),
      requestRow("r-login2", "Shop", { name: "login", sortOrder: 2 }),
      requestRow("r-token", "Auth", { name: "Token" }),
    ].join("\n"),
  );
  await store.dispatch(fetchCollections()).unwrap();
  server = await startGitServer({ root: folder("remotes") });
});

afterAll(async () => {
  await store.dispatch(stopWatcher());
  await server?.close();
  await host?.stop();
});

describe("Initialize Git on a collection of the database", () => {
  it("exports into an existing repository and stages only the files it wrote", async () => {
    const dir = folder("existing");
    cli(dir, "init", "-q", "-b", "main");
    writeFileSync(join(dir, "README.md"), "one\n");
    cli(dir, "add", "README.md");
    cli(dir, "commit", "-q", "-m", "readme");
    // Another size: an edit within the second of the commit is otherwise one git's stat check can miss.
    writeFileSync(join(dir, "README.md"), "two, longer\n");
    writeFileSync(join(dir, "notes.txt"), "mine\n");

    const result = await exportShop(dir);
    expect(result).toMatchObject({ initializedGit: false, folderCount: 2, requestCount: 3 });
    expect(store.getState().git.lastSuccess).toBe("Exported \u201cShop\u201d into existing Git repo (3 requests)");
    expect(staged(dir)).toEqual(EXPORTED);
    // The user's own changes stay unstaged.
    expect(lines(cli(dir, "status", "--porcelain")).filter((line) => !line.startsWith("A "))).toEqual([" M README.md", "?? notes.txt"]);
    const { collections, git } = store.getState();
    expect(collections).toMatchObject({ sourceMode: "filesystem", filesystemRootPath: join(dir, "korvane"), filesystemProjectName: "Shop" });
    expect(collections.requests.map((request) => request.id).sort()).toEqual(["r-login", "r-login2", "r-token"]);
    expect(git).toMatchObject({ projectPath: dir, view: "changes", busy: false, lastError: null });
    expect(store.getState().tabs.tabs.some((tab) => tab.kind === "git")).toBe(true);
    await backToDatabase();
  });

  it("keeps an existing workspace when the overwrite question is declined", async () => {
    const dir = folder("declined");
    mkdirSync(join(dir, "korvane"));
    writeFileSync(join(dir, "korvane/workspace.json"), "{}");
    expect(await exportShop(dir, false)).toBeNull();
    expect(asked.pop()).toBe("This folder already has a korvane/ workspace. Exporting will overwrite collection files on disk. Continue?");
    expect(readFileSync(join(dir, "korvane/workspace.json"), "utf8")).toBe("{}");
    expect(store.getState().collections.sourceMode).toBe("sqlite");
  });

  it("runs git init in a fresh folder and stages the whole export", async () => {
    const dir = folder("shop");
    await exportShop(dir);
    expect(store.getState().git.lastSuccess).toBe("Exported \u201cShop\u201d (3 requests) and initialized Git");
    expect(cli(dir, "symbolic-ref", "HEAD").trim()).toBe("refs/heads/main");
    expect(staged(dir)).toEqual(EXPORTED);
    expect(readRequest(dir, "login (2).zelk")).toMatchObject({ id: "r-login2", name: "login" });
  });
});

describe("pull and branch switch of the exported project", () => {
  const dir = () => join(home, "shop");
  let other = "";

  it("pulls, reloading a clean tab from disk and keeping an unsaved one, flagged", async () => {
    cli(dir(), "commit", "-q", "-m", "export");
    const bare = join(home, "remotes", "shop.git");
    execFileSync("git", ["init", "-q", "--bare", "-b", "main", bare]);
    cli(dir(), "push", "-q", bare, "main");
    cli(dir(), "remote", "add", "origin", `${server.origin}/shop.git`);
    other = join(home, "other");
    execFileSync("git", ["clone", "-q", bare, other]);

    const rows = store.getState().collections.requests;
    await store.dispatch(openRequest({ savedRequest: rows.find((row) => row.id === "r-login")! })).unwrap();
    await store.dispatch(openRequest({ savedRequest: rows.find((row) => row.id === "r-token")! })).unwrap();
    const token = tabOf("r-token");
    store.dispatch(setDraft({ tabId: token.id, request: { ...draftOf("r-token"), url: "http://127.0.0.1:9/mine" } }));
    store.dispatch(updateTab({ id: token.id, changes: { unsaved: true } }));

    for (const [path, url] of [
      ["Login.zelk", "http://127.0.0.1:9/login/v2"],
      ["Auth/Token.zelk", "http://127.0.0.1:9/token/v2"],
    ]) {
      const file = join(other, "korvane/collections", path);
      writeFileSync(file, JSON.stringify({ ...JSON.parse(readFileSync(file, "utf8")), url }, null, 2));
    }
    cli(other, "commit", "-q", "-am", "v2");
    cli(other, "push", "-q", "origin", "main");

    await store.dispatch(pullGitRemote()).unwrap();
    expect(store.getState().git.lastSuccess).toBe("Pulled from remote");
    expect(cli(dir(), "rev-parse", "HEAD")).toBe(cli(other, "rev-parse", "HEAD"));
    expect(draftOf("r-login").url).toBe("http://127.0.0.1:9/login/v2");
    expect(tabOf("r-login").unsaved).toBe(false);
    expect(draftOf("r-token").url).toBe("http://127.0.0.1:9/mine");
    expect(tabOf("r-token").unsaved).toBe(true);
    expect(store.getState().filesystemSync.diskChangedTabIds).toEqual([tabOf("r-token").id]);
    expect(readRequest(dir(), "Auth/Token.zelk").url).toBe("http://127.0.0.1:9/token/v2");
  });

  it("asks before switching away from unsaved tabs; No changes nothing, Yes switches and reloads every tab", async () => {
    cli(dir(), "checkout", "-q", "-b", "dev");
    const login = join(dir(), "korvane/collections/Login.zelk");
    writeFileSync(login, JSON.stringify({ ...JSON.parse(readFileSync(login, "utf8")), url: "http://127.0.0.1:9/login/dev" }, null, 2));
    cli(dir(), "rm", "-q", "korvane/collections/Auth/Token.zelk");
    cli(dir(), "commit", "-q", "-am", "dev");
    cli(dir(), "checkout", "-q", "main");
    const tabsBefore = store.getState().tabs.tabs.map((tab) => tab.id);

    answers.push(false);
    await store.dispatch(checkoutGitBranch("dev")).unwrap();
    expect(asked.pop()).toBe('Switch to "dev"?\n\nOpen request tabs have unsaved edits \u2014 they will be reloaded from disk for this branch.\n\n');
    expect(cli(dir(), "symbolic-ref", "HEAD").trim()).toBe("refs/heads/main");
    expect(store.getState().tabs.tabs.map((tab) => tab.id)).toEqual(tabsBefore);
    expect(draftOf("r-token").url).toBe("http://127.0.0.1:9/mine");

    // A save still waiting for its debounce is dropped, not written into the other branch.
    store.dispatch(setDraft({ tabId: tabOf("r-login").id, request: { ...draftOf("r-login"), url: "http://127.0.0.1:9/login/unsaved" } }));
    store.dispatch(updateTab({ id: tabOf("r-login").id, changes: { unsaved: true } }));
    await store.dispatch(scheduleAutoSave("r-login")).unwrap();
    expect(store.getState().filesystemSync.autoSave).toEqual({ kind: "pending", requestId: "r-login" });
    answers.push(true);
    await store.dispatch(checkoutGitBranch("dev")).unwrap();
    expect(store.getState().filesystemSync.autoSave).toEqual({ kind: "idle" });
    expect(cli(dir(), "symbolic-ref", "HEAD").trim()).toBe("refs/heads/dev");
    expect(store.getState().git).toMatchObject({ lastSuccess: "Switched to dev", status: { branch: "dev" } });
    expect(draftOf("r-login").url).toBe("http://127.0.0.1:9/login/dev");
    // The unsaved tab's request is not on this branch: its tab closed with it.
    expect(store.getState().tabs.tabs.some((tab) => tab.requestId === "r-token")).toBe(false);
    expect(store.getState().collections.requests.map((request) => request.id).sort()).toEqual(["r-login", "r-login2"]);
    expect(store.getState().filesystemSync.diskChangedTabIds).toEqual([]);
  });

  it("switches back without asking when nothing is unsaved, restoring the tabs' drafts from the branch", async () => {
    await store.dispatch(checkoutGitBranch("main")).unwrap();
    expect(cli(dir(), "symbolic-ref", "HEAD").trim()).toBe("refs/heads/main");
    expect(draftOf("r-login").url).toBe("http://127.0.0.1:9/login/v2");
    expect(store.getState().collections.requests.map((request) => request.id).sort()).toEqual(["r-login", "r-login2", "r-token"]);
  });
});
