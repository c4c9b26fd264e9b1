import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, unlinkSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { getGitOperations, setGitAuthCredentials, type GitChangeEntry } from "../ui/projects/git";
import { startDataHost, type DataHost } from "./support/data-host";
import { startGitServer, startRedirectServer, type GitServer } from "./support/git-server.mjs";

/*
 * The git operations run here over the real host (file system and
 * git_http_request) against real repositories; the git command line is the
 * oracle for what they wrote, and `git http-backend` on loopback is the remote.
 */

// No Secret Service in this file: saved credentials live in memory only.
process.env.DBUS_SESSION_BUS_ADDRESS = "unix:path=/nonexistent/korvane-test-bus";

const USER = { username: "octo", password: "tok-3f9a0c" };
const AUTH_TEXT = "Authentication failed. Open Sync → set a GitHub Personal Access Token (PAT) as the password (username can be your GitHub username or `git`).";

let host: DataHost;
let root: string;
let remotes: string;
let gate: GitServer;
let open: GitServer;
let redirect: GitServer;
const git = getGitOperations();

const cli = (dir: string, ...args: string[]) =>
  execFileSync("git", ["-C", dir, ...args], { encoding: "utf8", env: { ...process.env, GIT_AUTHOR_NAME: "Cli", GIT_AUTHOR_EMAIL: "cli@localhost", GIT_COMMITTER_NAME: "Cli", GIT_COMMITTER_EMAIL: "cli@localhost" } });

function write(dir: string, files: Record<string, string>) {
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(join(dir, path, ".."), { recursive: true });
    writeFileSync(join(dir, path), text);
  }
}

// Linux stamps files from a coarse clock: a same-sized rewrite within one tick
// of the index's write leaves the stat the index holds unchanged, and once a
// later index write makes that entry look settled, git trusts the stat and
// misses the change. An edit made a tick later is what these tests compare,
// so rewrites of tracked files get a distinct, later modification time.
let editClock = Math.floor(Date.now() / 1000) + 10;
function rewrite(dir: string, files: Record<string, string>) {
  write(dir, files);
  editClock += 2;
  for (const path of Object.keys(files)) utimesSync(join(dir, path), editClock, editClock);
}

/** A fresh folder for one project. */
function project(name: string): string {
  const dir = join(root, name);
  mkdirSync(dir, { recursive: true });
  return dir;
}

/** A bare repository that the remote servers serve at /NAME.git. */
function bare(name: string): string {
  const dir = join(remotes, `${name}.git`);
  execFileSync("git", ["init", "-q", "--bare", "-b", "main", dir]);
  return dir;
}

/** `git status --porcelain` as change entries: a staged entry for X, an unstaged one for Y. */
function porcelainEntries(dir: string): GitChangeEntry[] {
  const words: Record<string, GitChangeEntry["status"]> = { A: "added", M: "modified", D: "deleted" };
  const entries: GitChangeEntry[] = [];
  for (const line of cli(dir, "status", "--porcelain", "--untracked-files=all").split("\n").filter(Boolean)) {
    const [x, y, path] = [line[0]!, line[1]!, line.slice(3)];
    if (x === "?") entries.push({ path, status: "untracked", staged: false });
    if (words[x]) entries.push({ path, status: words[x]!, staged: true });
    if (words[y]) entries.push({ path, status: words[y]!, staged: false });
  }
  return entries;
}

const byPath = (entries: GitChangeEntry[]) => [...entries].sort((a, b) => a.path.localeCompare(b.path) || Number(b.staged) - Number(a.staged));

/** A project with one commit made by our operations. */
async function committedProject(name: string, files: Record<string, string> = { "a.txt": "alpha\n" }): Promise<string> {
  const dir = project(name);
  await git.init(dir);
  write(dir, files);
  await git.stage(dir, Object.keys(files));
  await git.commit(dir, "First");
  return dir;
}

beforeAll(async () => {
  host = await startDataHost();
  root = join(host.home, "projects");
  remotes = join(host.home, "remotes");
  mkdirSync(root, { recursive: true });
  mkdirSync(remotes, { recursive: true });
  gate = await startGitServer({ root: remotes, credentials: USER });
  open = await startGitServer({ root: remotes });
  redirect = await startRedirectServer(gate.origin);
});

afterAll(async () => {
  await Promise.all([gate?.close(), open?.close(), redirect?.close()]);
  await host?.stop();
});

describe("a repository made and changed by the operations, read by the command line", () => {
  it("initialises with HEAD on main and the Korvane identity, with main listed before any commit", async () => {
    const dir = project("fresh");
    await git.init(dir);
    expect(cli(dir, "symbolic-ref", "HEAD").trim()).toBe("refs/heads/main");
    expect(cli(dir, "config", "user.name").trim()).toBe("Korvane");
    expect(cli(dir, "config", "user.email").trim()).toBe("korvane@localhost");
    const status = await git.status(dir);
    expect(status).toMatchObject({ enabled: true, branch: "main", detachedHead: false, changes: [], hasRemote: false, mergeInProgress: false });
    expect(await git.listBranches(dir)).toEqual(["main"]);
    expect(await git.log(dir)).toEqual([]);
    expect(await git.status(project("no-git"))).toMatchObject({ enabled: false, branch: null, changes: [] });
  });

  it("commits what was staged as the command line would, and fsck finds nothing wrong", async () => {
    const dir = await committedProject("commit", { "a.txt": "alpha\n", "korvane/collections/r.json": "{}\n", ".gitignore": "*.secret\n", "env.secret": "k" });
    expect(cli(dir, "log", "-1", "--format=%an|%ae|%cn|%s").trim()).toBe("Korvane|korvane@localhost|Korvane|First");
    expect(cli(dir, "ls-files").split("\n").filter(Boolean)).toEqual([".gitignore", "a.txt", "korvane/collections/r.json"]);
    expect(cli(dir, "fsck", "--strict")).toBe("");
    const [entry] = await git.log(dir);
    expect(entry).toMatchObject({ message: "First\n", author: "Korvane", email: "korvane@localhost", branches: ["main"], tips: ["main"] });
    expect(entry!.oid).toBe(cli(dir, "rev-parse", "HEAD").trim());
  });

  it("reports the same changes as git status --porcelain", async () => {
    const dir = await committedProject("status", { "keep.txt": "k\n", "edit.txt": "1\n", "staged.txt": "1\n", "both.txt": "1\n", "gone.txt": "g\n", "rm.txt": "r\n", ".gitignore": "*.secret\n" });
    rewrite(dir, { "edit.txt": "2\n", "staged.txt": "2\n", "both.txt": "2\n" });
    write(dir, { "new.txt": "n\n", "dir/untracked.txt": "u\n", "x.secret": "s" });
    unlinkSync(join(dir, "gone.txt"));
    unlinkSync(join(dir, "rm.txt"));
    write(dir, { "added.txt": "a\n" });
    await git.stage(dir, ["staged.txt", "both.txt", "rm.txt", "added.txt"]);
    rewrite(dir, { "both.txt": "3\n" });
    const { changes } = await git.status(dir);
    expect(byPath(changes)).toEqual(byPath(porcelainEntries(dir)));
    expect(changes.find((change) => change.path === "both.txt" && change.staged)).toBeDefined();
  });

  it("smudges what it stages while the file is no older than the index, so the command line still sees a rewrite within that tick", async () => {
    const dir = await committedProject("racy", { "a.txt": "1\n", "b.txt": "1\n" });
    // A rewrite within one tick leaves ctime alike too; the command line is told not to rely on it.
    cli(dir, "config", "core.trustctime", "false");
    const indexWritten = Math.floor(Date.now() / 1000) - 100;
    utimesSync(join(dir, ".git", "index"), indexWritten, indexWritten);
    const edited = indexWritten + 50;
    write(dir, { "a.txt": "2\n" });
    utimesSync(join(dir, "a.txt"), edited, edited);
    await git.stage(dir, ["a.txt"]);
    expect(cli(dir, "ls-files", "--debug", "a.txt")).toMatch(/size: 0\b/);
    // The same size and time as what was staged, then another stage writes the index later still.
    write(dir, { "a.txt": "3\n" });
    utimesSync(join(dir, "a.txt"), edited, edited);
    write(dir, { "b.txt": "2\n" });
    await git.stage(dir, ["b.txt"]);
    expect(cli(dir, "status", "--porcelain")).toBe("MM a.txt\nM  b.txt\n");
    expect(byPath((await git.status(dir)).changes)).toEqual(byPath(porcelainEntries(dir)));
  });

  it("stages exactly the listed paths in batches, never the whole work tree", async () => {
    const files = Object.fromEntries(Array.from({ length: 40 }, (_, i) => [`f${String(i).padStart(2, "0")}.txt`, `${i}\n`]));
    const dir = await committedProject("batches", files);
    for (const name of Object.keys(files)) write(dir, { [name]: "changed\n" });
    write(dir, { "extra.txt": "new\n" });
    const listed = Object.keys(files).slice(0, 33);
    unlinkSync(join(dir, listed[0]!));
    await git.stage(dir, listed);
    expect(cli(dir, "diff", "--cached", "--name-only").split("\n").filter(Boolean)).toEqual(listed);
    expect(cli(dir, "diff", "--cached", "--name-status", "--", listed[0]!).trim()).toBe(`D\t${listed[0]}`);
    expect(cli(dir, "status", "--porcelain", "--", "extra.txt").trim()).toBe("?? extra.txt");
  });

  it("discards: committed files come back, untracked ones are deleted, the status is clean", async () => {
    const dir = await committedProject("discard", { "a.txt": "alpha\n", "b.txt": "beta\n" });
    write(dir, { "a.txt": "changed\n", "b.txt": "staged\n", "new.txt": "n\n" });
    await git.stage(dir, ["b.txt"]);
    await git.discard(dir, ["a.txt", "b.txt", "new.txt"]);
    expect(readFileSync(join(dir, "a.txt"), "utf8")).toBe("alpha\n");
    expect(readFileSync(join(dir, "b.txt"), "utf8")).toBe("beta\n");
    expect(existsSync(join(dir, "new.txt"))).toBe(false);
    expect(cli(dir, "status", "--porcelain")).toBe("");
  });

  it("diffs a modified file against HEAD and a staged new file against nothing", async () => {
    const dir = await committedProject("diff", { "a.txt": "a\nb\nc\n" });
    write(dir, { "a.txt": "a\nB\nc\n", "n.txt": "n\n" });
    await git.stage(dir, ["n.txt"]);
    const modified = await git.getFileDiff(dir, "a.txt", { staged: false });
    expect(modified.hunks.map((hunk) => hunk.header)).toEqual(["@@ -1,3 +1,3 @@"]);
    expect(modified.hunks[0]!.lines.filter((line) => line.kind !== "context").map((line) => `${line.kind} ${line.text}`)).toEqual(["del b", "add B"]);
    const added = await git.getFileDiff(dir, "n.txt", { staged: true });
    expect(added).toMatchObject({ status: "added", badge: "ADDED", oldText: "", newText: "n\n" });
  });
});

describe("many files", () => {
  const LOOSE = /\/\.git\/objects\/[0-9a-f]{2}\/[0-9a-f]{38}$/;
  const perFile = (calls: Array<{ cmd: string; path?: string }>) =>
    calls.filter((call) => ["plugin:fs|read_file", "plugin:fs|read_text_file", "plugin:fs|write_file", "plugin:fs|stat", "plugin:fs|lstat", "plugin:fs|exists"].includes(call.cmd) && call.path !== undefined && (LOOSE.test(call.path) || call.path.endsWith(".json")));

  it("are staged, committed and pushed in batches of host calls, as the command line reads them", async () => {
    const files: Record<string, string> = { ".gitignore": "*.secret\n", "env.secret": "k" };
    for (let f = 0; f < 6; f++) for (let i = 0; i < 100; i++) files[`folder-${f}/request-${i}.json`] = `{"id":"r${f}-${i}","url":"/items/${i}"}\n`;
    const dir = project("many");
    write(dir, files);
    await git.init(dir);
    const paths = (await git.status(dir)).changes.map((change) => change.path);
    expect(paths).toHaveLength(601);

    let stop = host.recordCalls();
    await git.stage(dir, paths);
    let calls = stop();
    expect(perFile(calls)).toEqual([]);
    expect(calls.length).toBeLessThan(40);
    expect(cli(dir, "ls-files").split("\n").filter(Boolean)).toHaveLength(601);
    expect(cli(dir, "fsck", "--strict")).toBe("");

    stop = host.recordCalls();
    await git.commit(dir, "Many");
    calls = stop();
    expect(perFile(calls)).toEqual([]);
    expect(cli(dir, "status", "--porcelain")).toBe("");

    // A second round: changed, deleted, and changed back to what is committed.
    rewrite(dir, { "folder-0/request-0.json": "changed\n", "folder-1/request-1.json": "changed\n" });
    unlinkSync(join(dir, "folder-2/request-2.json"));
    await git.stage(dir, ["folder-0/request-0.json", "folder-1/request-1.json", "folder-2/request-2.json"]);
    rewrite(dir, { "folder-1/request-1.json": files["folder-1/request-1.json"]! });
    await git.stage(dir, ["folder-1/request-1.json"]);
    expect(cli(dir, "diff", "--cached", "--name-status")).toBe("M\tfolder-0/request-0.json\nD\tfolder-2/request-2.json\n");
    await git.commit(dir, "Second");

    const remote = bare("many");
    await git.addRemote(dir, "origin", `${open.origin}/many.git`);
    stop = host.recordCalls();
    await git.push(dir);
    calls = stop();
    // The two commits are read one at a time; every tree and file comes in batches.
    expect(calls.filter((call) => call.path !== undefined && LOOSE.test(call.path)).length).toBeLessThanOrEqual(4);
    expect(cli(remote, "rev-parse", "main")).toBe(cli(dir, "rev-parse", "HEAD"));
    expect(cli(remote, "fsck", "--strict")).toBe("");
  });
});

describe("a packed repository", () => {
  const LOOSE_OBJECT = /\/\.git\/objects\/[0-9a-f]{2}\/[0-9a-f]{38}$/;

  /** A repository of the command line with two folders, every object packed. */
  function packedProject(name: string): string {
    const dir = project(name);
    cli(dir, "init", "-q", "-b", "main");
    write(dir, { "a.txt": "a\n", "one/b.txt": "b\n", "two/c.txt": "c\n" });
    cli(dir, "add", ".");
    cli(dir, "commit", "-q", "-m", "First");
    cli(dir, "gc", "-q");
    return dir;
  }

  /** How often each file was asked for in one operation. */
  async function readsDuring(work: () => Promise<unknown>) {
    const stop = host.recordCalls();
    await work();
    const calls = stop();
    const count = (matches: (path: string) => boolean, cmd: string) => {
      const counts = new Map<string, number>();
      for (const call of calls) if (call.cmd === cmd && call.path !== undefined && matches(call.path)) counts.set(call.path, (counts.get(call.path) ?? 0) + 1);
      return counts;
    };
    return {
      packListings: [...count((path) => /\/\.git\/objects\/pack$/.test(path), "plugin:fs|read_dir").values()],
      looseReads: count((path) => LOOSE_OBJECT.test(path), "plugin:fs|read_file"),
    };
  }

  it("lists the pack folder once and looks for each object loose once per command, and again in the next", async () => {
    const dir = packedProject("packed-reads");
    const head = cli(dir, "rev-parse", "HEAD").trim();
    for (let command = 0; command < 2; command++) {
      const { packListings, looseReads } = await readsDuring(() => git.status(dir));
      expect(packListings).toEqual([1]);
      // The commit, the root tree and the two folders' trees at least, each once.
      expect(looseReads.get(`${dir}/.git/objects/${head.slice(0, 2)}/${head.slice(2)}`)).toBe(1);
      expect(looseReads.size).toBeGreaterThanOrEqual(4);
      expect(Math.max(...looseReads.values())).toBe(1);
    }
    expect((await git.status(dir)).changes).toEqual([]);
  });

  it.each([
    ["a loose commit", [] as string[]],
    ["a new pack", ["gc", "-q"]],
  ])("sees %s that the command line wrote between two commands, and its own writes within one", async (_, after) => {
    const dir = packedProject(`packed-writes-${after.length}`);
    expect((await git.log(dir)).map((entry) => entry.message)).toEqual(["First\n"]);
    expect((await git.status(dir)).changes).toEqual([]);

    write(dir, { "one/b.txt": "b2\n" });
    cli(dir, "commit", "-q", "-am", "Second");
    if (after.length > 0) cli(dir, ...after);
    expect((await git.log(dir)).map((entry) => entry.message)).toEqual(["Second\n", "First\n"]);
    expect((await git.status(dir)).changes).toEqual([]);

    write(dir, { "two/c.txt": "c2\n" });
    await git.stage(dir, ["two/c.txt"]);
    await git.commit(dir, "Third");
    expect(cli(dir, "log", "--format=%s").split("\n").filter(Boolean)).toEqual(["Third", "Second", "First"]);
    cli(dir, "fsck", "--strict");
    expect(byPath((await git.status(dir)).changes)).toEqual(byPath(porcelainEntries(dir)));
  });
});

describe("branches", () => {
  it("renames the unborn branch before the first commit and makes real refs after it", async () => {
    const dir = project("branches");
    await git.init(dir);
    await git.createBranch(dir, "refs/heads/feature/x");
    expect(readFileSync(join(dir, ".git/HEAD"), "utf8")).toBe("ref: refs/heads/feature/x\n");
    expect(existsSync(join(dir, ".git/refs/heads/feature"))).toBe(false);
    expect(await git.listBranches(dir)).toEqual(["feature/x"]);
    await git.checkout(dir, "main");
    expect(cli(dir, "symbolic-ref", "HEAD").trim()).toBe("refs/heads/main");

    write(dir, { "a.txt": "a\n" });
    await git.stage(dir, ["a.txt"]);
    await git.commit(dir, "First");
    await git.createBranch(dir, "feature/y");
    const head = cli(dir, "rev-parse", "HEAD").trim();
    expect(readFileSync(join(dir, ".git/refs/heads/feature/y"), "utf8").trim()).toBe(head);
    expect(cli(dir, "symbolic-ref", "--short", "HEAD").trim()).toBe("feature/y");
    expect(cli(dir, "branch", "--format=%(refname:short)").split("\n").filter(Boolean)).toEqual(["feature/y", "main"]);
  });

  it.each([
    ["  ", "Branch name is required"],
    ["a..b", "Invalid branch name"],
    ["/lead", "Invalid branch name"],
    ["trail/", "Invalid branch name"],
  ])("refuses the branch name %j: %s", async (name, text) => {
    await expect(git.createBranch(project("bad-branch"), name)).rejects.toThrow(text);
  });

  it("refuses to check out a branch that does not exist once there are commits", async () => {
    const dir = await committedProject("checkout");
    await expect(git.checkout(dir, "nope")).rejects.toThrow('Branch "nope" does not exist. Create it first.');
  });
});

describe("remotes", () => {
  it.each([
    ["the scp-like form is stored as HTTPS with .git", "git@host.example:team/app", "https://host.example/team/app.git"],
    ["a bare host and path gains the scheme", "host.example/team/app", "https://host.example/team/app"],
    ["userinfo is never stored", "https://me:s3cret@host.example/team/app.git", "https://host.example/team/app.git"],
  ])("%s", async (_, input, stored) => {
    const dir = await committedProject(`remote-${stored.length}-${input.length}`);
    await git.addRemote(dir, "origin", input);
    expect(cli(dir, "config", "remote.origin.url").trim()).toBe(stored);
    expect(cli(dir, "config", "remote.origin.fetch").trim()).toBe("+refs/heads/*:refs/remotes/origin/*");
    expect(await git.listRemotes(dir)).toEqual([{ name: "origin", url: stored }]);
  });

  it("refuses a blank or non-HTTP address, and shows a stored userinfo as ***", async () => {
    const dir = await committedProject("remote-refusals");
    await expect(git.addRemote(dir, "origin", "  ")).rejects.toThrow("Remote URL is required");
    await expect(git.addRemote(dir, "origin", "file:///srv/repo.git")).rejects.toThrow(
      "Use an HTTPS remote URL (e.g. https://github.com/owner/repo.git). SSH remotes are converted when possible.",
    );
    cli(dir, "remote", "add", "cli", "https://me:s3cret@host.example/a.git");
    expect(await git.listRemotes(dir)).toEqual([{ name: "cli", url: "https://***@host.example/a.git" }]);
    expect((await git.status(dir)).remotes).toEqual([{ name: "cli", url: "https://***@host.example/a.git" }]);
    await git.removeRemote(dir, "cli");
    expect(cli(dir, "remote")).toBe("");
    for (const step of [git.fetch, git.pull, git.push]) await expect(step(dir)).rejects.toThrow("No remotes configured. Add a remote first.");
  });
});

describe("fetch, pull and push over git http-backend", () => {
  it("pushes and fetches with the credentials saved for the remote, and is refused without them", async () => {
    const remote = bare("pushed");
    const dir = await committedProject("push");
    await git.addRemote(dir, "origin", `${gate.origin}/pushed.git`);
    await setGitAuthCredentials(null);
    await expect(git.push(dir)).rejects.toThrow(AUTH_TEXT);

    await setGitAuthCredentials({ ...USER, origin: open.origin });
    await expect(git.push(dir)).rejects.toThrow(AUTH_TEXT);
    expect(gate.seen.filter((request) => request.authorization !== null)).toEqual([]);

    await setGitAuthCredentials({ ...USER, origin: gate.origin });
    await git.push(dir);
    expect(cli(remote, "log", "--format=%s", "main").trim()).toBe("First");
    expect(cli(remote, "rev-parse", "main")).toBe(cli(dir, "rev-parse", "HEAD"));

    await git.fetch(dir);
    const status = await git.status(dir);
    expect(status).toMatchObject({ ahead: 0, behind: 0, upstream: "origin/main" });
    expect(status.lastFetchedAt).toEqual(expect.any(Number));
  });

  it("gives up after refused credentials with the library's own cancellation text", async () => {
    bare("refused");
    const dir = await committedProject("refused");
    await git.addRemote(dir, "origin", `${gate.origin}/refused.git`);
    await setGitAuthCredentials({ username: "octo", password: "wrong", origin: gate.origin });
    await expect(git.push(dir)).rejects.toThrow(/^The operation was canceled\.$/);
  });

  it("never carries the credentials through a redirect to another origin", async () => {
    bare("redirected");
    const dir = await committedProject("redirected");
    await git.addRemote(dir, "origin", `${redirect.origin}/redirected.git`);
    await setGitAuthCredentials({ ...USER, origin: redirect.origin });
    const before = gate.seen.length;
    await expect(git.push(dir)).rejects.toThrow("The operation was canceled.");
    expect(redirect.seen.some((request) => request.authorization !== null)).toBe(true);
    const atGate = gate.seen.slice(before);
    expect(atGate.length).toBeGreaterThan(0);
    expect(atGate.filter((request) => request.authorization !== null || request.cookie !== null)).toEqual([]);
  });

  it("pulls what the command line pushed, and a push behind the remote is rejected", async () => {
    const remote = bare("shared");
    await setGitAuthCredentials(null);
    const dir = await committedProject("shared");
    await git.addRemote(dir, "origin", `${open.origin}/shared.git`);
    // The open server lets anyone push.
    await git.push(dir);
    const other = join(root, "shared-cli");
    execFileSync("git", ["clone", "-q", remote, other]);
    write(other, { "b.txt": "from the command line\n" });
    cli(other, "add", "b.txt");
    cli(other, "commit", "-q", "-m", "Second");
    cli(other, "push", "-q", "origin", "main");

    write(dir, { "c.txt": "local\n" });
    await git.stage(dir, ["c.txt"]);
    await git.commit(dir, "Local");
    await expect(git.push(dir)).rejects.toThrow("Push rejected (non-fast-forward). Pull remote changes first.");

    await git.pull(dir);
    expect(readFileSync(join(dir, "b.txt"), "utf8")).toBe("from the command line\n");
    expect(cli(dir, "log", "-1", "--format=%P").trim().split(" ")).toHaveLength(2);
    await git.push(dir);
    expect(cli(remote, "rev-parse", "main")).toBe(cli(dir, "rev-parse", "HEAD"));
    expect(cli(dir, "fsck", "--strict")).toBe("");
  });

  it("fetches a pack too long to be read at once, byte for byte", async () => {
    const remote = bare("long");
    const other = join(root, "long-cli");
    execFileSync("git", ["clone", "-q", remote, other]);
    // Incompressible, so the answer is far past the length read off the page's thread.
    const bytes = randomBytes(600_000);
    writeFileSync(join(other, "big.bin"), bytes);
    cli(other, "add", "big.bin");
    cli(other, "commit", "-q", "-m", "Big");
    cli(other, "push", "-q", "origin", "main");
    const dir = project("long");
    await git.init(dir);
    await git.addRemote(dir, "origin", `${open.origin}/long.git`);
    await git.fetch(dir);
    expect(cli(dir, "rev-parse", "refs/remotes/origin/main")).toBe(cli(remote, "rev-parse", "main"));
    expect(execFileSync("git", ["-C", dir, "cat-file", "blob", "origin/main:big.bin"]).equals(bytes)).toBe(true);
    expect(cli(dir, "fsck", "--strict")).toBe("");
  });

  it("names an unreachable remote a network error, once", async () => {
    const dir = await committedProject("unreachable");
    await git.addRemote(dir, "origin", "http://127.0.0.1:9/nothing.git");
    await expect(git.fetch(dir)).rejects.toThrow(/^Network error talking to remote: Git HTTP request failed: (?!.*Network error)/);
  });
});

describe("a conflict made with the command line", () => {
  it("shows the path as conflicted, refuses to commit, and commits the merge once resolved", async () => {
    const dir = await committedProject("conflict", { "a.txt": "base\n", "b.txt": "b\n" });
    cli(dir, "checkout", "-q", "-b", "theirs");
    write(dir, { "a.txt": "theirs\n" });
    cli(dir, "commit", "-q", "-am", "Theirs");
    cli(dir, "checkout", "-q", "main");
    write(dir, { "a.txt": "ours\n" });
    cli(dir, "commit", "-q", "-am", "Ours");
    expect(() => cli(dir, "merge", "-q", "theirs")).toThrow();

    const status = await git.status(dir);
    expect(status.mergeInProgress).toBe(true);
    expect(status.changes.filter((change) => change.path === "a.txt")).toEqual([{ path: "a.txt", status: "conflicted", staged: false }]);
    await expect(git.commit(dir, "Merge")).rejects.toThrow("Merge conflict. Resolve conflicts and try again.");

    await git.resolveConflict(dir, "a.txt", "theirs");
    expect(readFileSync(join(dir, "a.txt"), "utf8")).toBe("theirs\n");
    expect((await git.status(dir)).changes.filter((change) => change.status === "conflicted")).toEqual([]);
    await git.commit(dir, "Merge theirs");
    expect(cli(dir, "log", "-1", "--format=%P").trim().split(" ")).toEqual([cli(dir, "rev-parse", "HEAD~1").trim(), cli(dir, "rev-parse", "theirs").trim()]);
    expect(existsSync(join(dir, ".git/MERGE_HEAD"))).toBe(false);
    expect(cli(dir, "status", "--porcelain")).toBe("");
    // The command line's own stopped merge leaves a tree that nothing names.
    expect(cli(dir, "fsck", "--strict", "--no-dangling")).toBe("");
  });

  it("cannot take theirs outside a merge", async () => {
    const dir = await committedProject("no-merge");
    await expect(git.resolveConflict(dir, "a.txt", "theirs")).rejects.toThrow("No MERGE_HEAD — cannot take theirs outside an active merge.");
  });
});

describe("a pull into a repository without commits", () => {
  const OVERWRITE_TEXT = "You have local changes that would be overwritten. Commit or discard them first.";

  /** A bare repository whose main holds `files`, committed by the command line. */
  function remoteWith(name: string, files: Record<string, string>): string {
    const remote = bare(name);
    if (Object.keys(files).length === 0) return remote;
    const other = join(root, `${name}-cli`);
    execFileSync("git", ["clone", "-q", remote, other]);
    write(other, files);
    cli(other, "add", ".");
    cli(other, "commit", "-q", "-m", "Team");
    write(other, { "two.txt": "second\n" });
    cli(other, "add", ".");
    cli(other, "commit", "-q", "-m", "Team again");
    cli(other, "push", "-q", "origin", "main");
    return remote;
  }

  /** A new repository of the operations with the remote added and fetched. */
  async function freshClone(name: string, local: Record<string, string>): Promise<string> {
    const dir = project(name);
    write(dir, local);
    await git.init(dir);
    await git.addRemote(dir, "origin", `${open.origin}/${name}.git`);
    await git.fetch(dir);
    return dir;
  }

  it("takes the remote's branch, keeps the files that are only here, and counts behind, then level, as the command line does", async () => {
    const remote = remoteWith("first-pull", { "a.txt": "team\n", "api/users.zelk": "{}\n" });
    // The same file as the remote's is not in the way.
    const dir = await freshClone("first-pull", { "notes.txt": "mine\n", "a.txt": "team\n" });
    expect(await git.status(dir)).toMatchObject({ branch: "main", ahead: 0, behind: Number(cli(dir, "rev-list", "--count", "origin/main")), upstream: "origin/main" });
    expect((await git.status(dir)).behind).toBe(2);

    await git.pull(dir);
    expect(cli(dir, "rev-parse", "HEAD")).toBe(cli(remote, "rev-parse", "main"));
    expect(cli(dir, "symbolic-ref", "HEAD").trim()).toBe("refs/heads/main");
    expect(readFileSync(join(dir, "api/users.zelk"), "utf8")).toBe("{}\n");
    expect(cli(dir, "status", "--porcelain")).toBe("?? notes.txt\n");
    const status = await git.status(dir);
    expect(status).toMatchObject({ ahead: 0, behind: 0, upstream: "origin/main" });
    expect(byPath(status.changes)).toEqual(byPath(porcelainEntries(dir)));
    expect(status.lastFetchedAt).toEqual(expect.any(Number));
    expect(cli(dir, "fsck", "--strict")).toBe("");
  });

  it.each([
    ["an untracked file that differs from the remote's", "in-the-way", { "a.txt": "team\n" }, { "a.txt": "mine\n" }, [] as string[], OVERWRITE_TEXT],
    ["staged files", "staged-first", { "a.txt": "team\n" }, { "mine.txt": "mine\n" }, ["mine.txt"], "Staged files are in the way of the first pull: unstage them, then pull again."],
    ["a remote without the branch", "empty-remote", {}, { "mine.txt": "mine\n" }, [] as string[], 'Nothing to pull: origin has no branch "main".'],
  ])("refuses with %s and changes nothing", async (_, name, theirs, local, staged, text) => {
    remoteWith(name, theirs);
    const dir = await freshClone(name, local);
    await git.stage(dir, staged);
    const index = existsSync(join(dir, ".git/index")) ? readFileSync(join(dir, ".git/index")) : null;
    await expect(git.pull(dir)).rejects.toThrow(text);
    expect(() => cli(dir, "rev-parse", "--verify", "-q", "HEAD")).toThrow();
    for (const [path, content] of Object.entries(local)) expect(readFileSync(join(dir, path), "utf8")).toBe(content);
    expect(existsSync(join(dir, ".git/index")) ? readFileSync(join(dir, ".git/index")) : null).toEqual(index);
  });
});

describe("ahead and behind as git status reports them", () => {
  /** `git status`'s own count against the upstream, as [ahead, behind]. */
  function cliAheadBehind(dir: string): [number, number] {
    const line = cli(dir, "status", "--porcelain=v2", "--branch").split("\n").find((entry) => entry.startsWith("# branch.ab "));
    const [, ahead, behind] = /^# branch\.ab \+(\d+) -(\d+)$/.exec(line ?? "") ?? [];
    return [Number(ahead), Number(behind)];
  }

  // An hour ago: the merge a pull makes now is the newest commit.
  const start = Math.floor(Date.now() / 1000) - 3600;
  /** A commit of one file, dated `at` seconds after `start`. */
  const dated = (dir: string, file: string, at: number) => {
    write(dir, { [file]: `${file}\n` });
    cli(dir, "add", file);
    const date = `${start + at} +0000`;
    execFileSync("git", ["-C", dir, "commit", "-q", "-m", file], { env: { ...process.env, GIT_AUTHOR_NAME: "Cli", GIT_AUTHOR_EMAIL: "cli@localhost", GIT_COMMITTER_NAME: "Cli", GIT_COMMITTER_EMAIL: "cli@localhost", GIT_AUTHOR_DATE: date, GIT_COMMITTER_DATE: date } });
  };

  it("counts the commits each side has alone, a merge among them, whatever their dates", async () => {
    const remote = bare("counted");
    const dir = await committedProject("counted");
    await git.addRemote(dir, "origin", `${open.origin}/counted.git`);
    await git.push(dir);
    cli(dir, "branch", "-q", "--set-upstream-to=origin/main");
    const other = join(root, "counted-cli");
    execFileSync("git", ["clone", "-q", remote, other]);
    // The local commit is older than the team's two, so a list of commits by date interleaves them.
    dated(dir, "local.txt", 10);
    dated(other, "team-1.txt", 20);
    dated(other, "team-2.txt", 30);
    cli(other, "push", "-q", "origin", "main");

    await git.fetch(dir);
    expect(cliAheadBehind(dir)).toEqual([1, 2]);
    expect(await git.status(dir)).toMatchObject({ ahead: 1, behind: 2, upstream: "origin/main" });

    await git.pull(dir);
    // The merge commit is ahead too.
    expect(cliAheadBehind(dir)).toEqual([2, 0]);
    expect(await git.status(dir)).toMatchObject({ ahead: 2, behind: 0 });

    await git.push(dir);
    expect(cliAheadBehind(dir)).toEqual([0, 0]);
    expect(await git.status(dir)).toMatchObject({ ahead: 0, behind: 0 });
  });
});

describe("an entry whose name the file system refuses", () => {
  it("is left out of the status and the staging alone, and everything else is staged and committed", async () => {
    const dir = await committedProject("refused-name", { "keep.txt": "1\n" });
    // On this system a folder of that name is inside the project; read as a Windows path it climbs out.
    const refused = "..\\..\\x";
    write(dir, { [`${refused}/leak.txt`]: "n\n", "n1.txt": "1\n", "sub/n2.txt": "2\n" });
    rewrite(dir, { "keep.txt": "2\n" });

    const status = await git.status(dir);
    expect(status.skippedPaths).toEqual([refused]);
    const elsewhere = porcelainEntries(dir).filter((entry) => !entry.path.includes("x/"));
    expect(elsewhere).toHaveLength(3);
    expect(byPath(status.changes)).toEqual(byPath(elsewhere));

    await git.stage(dir, status.changes.map((change) => change.path));
    await git.commit(dir, "Second");
    expect(cli(dir, "ls-tree", "-r", "--name-only", "HEAD").split("\n").filter(Boolean).sort()).toEqual(["keep.txt", "n1.txt", "sub/n2.txt"]);
    expect(cli(dir, "status", "--porcelain", "--untracked-files=all")).toBe('?? "..\\\\..\\\\x/leak.txt"\n');
    expect(cli(dir, "fsck", "--strict")).toBe("");
  });
});
