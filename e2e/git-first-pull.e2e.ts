import { execFileSync } from "node:child_process";
import { cpSync, existsSync, mkdirSync, readFileSync, renameSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startGitServer, type GitServer } from "./support/git-server.mjs";
import { cli, gitMessageShown, recordGitMessages, writeFiles } from "./support/git-views";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

/*
 * A project made in the git tab and connected to a team's repository on
 * `git http-backend`: the first pull into the repository without commits,
 * then the counts of commits ahead and behind as the sync view shows them,
 * with `git status` as the oracle, and a folder whose name the tab cannot
 * read, which costs only that folder.
 */

process.env.DBUS_SESSION_BUS_ADDRESS = "unix:path=/nonexistent/korvane-test-bus";

const OVERWRITE_TEXT = "You have local changes that would be overwritten. Commit or discard them first.";

let page: Page;
let server: GitServer;
let project = "";
let remote = "";
let teammate = "";

const button = (name: string) => page.getByRole("button", { name, exact: true });
const side = () => page.locator("[data-git-side]");
const sync = () => page.locator("[data-git-sync]");
const syncButton = (name: string) => page.locator(`[data-git-sync] [data-sync-action="${name}"]`);
const sideLink = (name: string) => side().getByRole("button", { name: new RegExp(`^${name}`) });
const messageReads = (text: string) => gitMessageShown(page, text);

/** `git status`'s count against the upstream, as the counters line writes it. */
function cliCounters(dir: string): string {
  const line = cli(dir, ["status", "--porcelain=v2", "--branch"])
    .split("\n")
    .find((entry) => entry.startsWith("# branch.ab "));
  const [, ahead, behind] = /^# branch\.ab \+(\d+) -(\d+)$/.exec(line ?? "") ?? [];
  return `↑ ${ahead} Ahead | ↓ ${behind} Behind`;
}

// An hour ago: a merge the tab makes now is the newest commit.
const start = Math.floor(Date.now() / 1000) - 3600;
/** A commit of one file in `dir`, dated `at` seconds after `start`. */
function commitAt(dir: string, file: string, at: number) {
  writeFiles(dir, { [file]: `${file}\n` });
  cli(dir, ["add", file]);
  const date = `${start + at} +0000`;
  cli(dir, ["commit", "-q", "-m", `Add ${file}`], { GIT_AUTHOR_DATE: date, GIT_COMMITTER_DATE: date });
}

beforeAll(async () => {
  await startBrowserAndHost();
  project = join(host.home, "Team API");
  const remotes = join(host.home, "remotes");
  mkdirSync(project);
  mkdirSync(remotes);
  remote = join(remotes, "team.git");
  execFileSync("git", ["init", "-q", "--bare", "-b", "main", remote]);
  server = await startGitServer({ root: remotes });
  page = await openBootedPage(browser.context, host, { prepare: (opened) => opened.addInitScript(recordGitMessages) });
});

afterAll(async () => {
  await server?.close();
  await stopBrowserAndHost();
});

describe("a new repository connected to a team's remote", () => {
  it("is made in the tab; the team's repository holds the same project and more", async () => {
    await page.getByTestId("sidebar").getByRole("button", { name: "Open Git UI" }).click();
    await host.queueDialogAnswers([project]);
    await button("Open Project…").click();
    await messageReads("Opened Team API — korvane/ workspace ready");
    await button("Initialize Git").click();
    await messageReads("Git repository initialized");

    // A teammate pushed this project's files as they are, a request and a readme.
    teammate = join(host.home, "teammate");
    execFileSync("git", ["clone", "-q", remote, teammate]);
    cpSync(join(project, "korvane"), join(teammate, "korvane"), { recursive: true });
    writeFiles(teammate, { "README.md": "# Team API\n" });
    cli(teammate, ["add", "-A"]);
    cli(teammate, ["commit", "-q", "-m", "Project"]);
    writeFiles(teammate, {
      "korvane/collections/Getting Started/List users.zelk": `${JSON.stringify({ id: "req_team_users", name: "List users", method: "GET", url: "{{baseUrl}}/users" }, null, 2)}\n`,
    });
    cli(teammate, ["add", "-A"]);
    cli(teammate, ["commit", "-q", "-m", "List users"]);
    cli(teammate, ["push", "-q", "origin", "main"]);
    // Here, a readme of another text is in the way.
    writeFiles(project, { "README.md": "# My notes\n" });
  });

  it("fetches and counts every commit of the remote's branch as behind", async () => {
    await sideLink("Sync").click();
    await button("Add Remote").click();
    const dialog = page.locator("[data-add-remote-dialog]");
    await dialog.getByLabel("URL").fill(`${server.origin}/team.git`);
    await dialog.getByRole("button", { name: "Add Remote" }).click();
    await messageReads("Remote origin added");
    await sideLink("Sync").click();
    await syncButton("Fetch").click();
    await messageReads("Fetched from remote");
    expect(cli(project, ["rev-list", "--count", "origin/main"]).trim()).toBe("2");
    await sync().getByText("2 commits behind remote").waitFor();
    expect(await sync().locator("[data-git-counters]").textContent()).toBe("↑ 0 Ahead | ↓ 2 Behind");
    expect(await syncButton("Pull").locator("[data-badge]").textContent()).toBe("2");
  });

  it("refuses to pull over a file that is not the remote's, and leaves it and the branch as they were", async () => {
    await syncButton("Pull").click();
    await page.locator('[data-git-message="error"]').getByText(OVERWRITE_TEXT, { exact: true }).waitFor();
    expect(readFileSync(join(project, "README.md"), "utf8")).toBe("# My notes\n");
    expect(() => cli(project, ["rev-parse", "--verify", "-q", "HEAD"])).toThrow();
    await page.getByRole("button", { name: "Dismiss" }).click();
  });

  it("pulls the remote's commits once the file is moved away, and shows the team's request", async () => {
    renameSync(join(project, "README.md"), join(project, "README.mine.md"));
    await syncButton("Pull").click();
    await messageReads("Pulled from remote");
    await sync().getByText("Your branch is up to date").waitFor();
    expect(cli(project, ["rev-parse", "HEAD"])).toBe(cli(remote, ["rev-parse", "main"]));
    expect(cli(project, ["symbolic-ref", "HEAD"]).trim()).toBe("refs/heads/main");
    expect(cli(project, ["status", "--porcelain"])).toBe("?? README.mine.md\n");
    expect(readFileSync(join(project, "README.md"), "utf8")).toBe("# Team API\n");
    // The tree is read again from disk: the team's request is in it.
    for (const name of ["Team API", "Getting Started"]) {
      const folder = page.locator('[data-tree-row^="folder:"]', { hasText: name });
      await folder.waitFor();
      const chevron = folder.getByRole("button", { name: "Expand folder" });
      if (await chevron.count()) await chevron.click();
    }
    await page.locator('[data-tree-row="request:req_team_users"]').getByText("List users").waitFor();
  });

  it("counts ahead and behind as git status does, a merge among the commits ahead", async () => {
    cli(project, ["branch", "-q", "--set-upstream-to=origin/main"]);
    // The local commit is older than the team's two, so by date they interleave.
    commitAt(project, "local.txt", 10);
    commitAt(teammate, "team-1.txt", 20);
    commitAt(teammate, "team-2.txt", 30);
    cli(teammate, ["push", "-q", "origin", "main"]);
    await syncButton("Fetch").click();
    await messageReads("Fetched from remote");
    await sync().getByText("1 commit ahead of remote").waitFor();
    expect(cliCounters(project)).toBe("↑ 1 Ahead | ↓ 2 Behind");
    expect(await sync().locator("[data-git-counters]").textContent()).toBe(cliCounters(project));

    await syncButton("Pull").click();
    await messageReads("Pulled from remote");
    await sync().getByText("2 commits ahead of remote").waitFor();
    expect(cliCounters(project)).toBe("↑ 2 Ahead | ↓ 0 Behind");
    expect(await sync().locator("[data-git-counters]").textContent()).toBe(cliCounters(project));
    expect(existsSync(join(project, "team-2.txt"))).toBe(true);

    await syncButton("Push").click();
    await messageReads("Pushed to remote");
    await sync().getByText("Your branch is up to date").waitFor();
    expect(cli(remote, ["rev-parse", "main"])).toBe(cli(project, ["rev-parse", "HEAD"]));
  });
});

describe("a folder whose name the tab cannot read", () => {
  it("is named and left out, and Stage all stages everything else", async () => {
    // Read as a Windows path, this folder's name climbs out of the project.
    const refused = "..\\..\\x";
    writeFiles(project, { [`${refused}/leak.txt`]: "leak\n", "notes.txt": "notes\n", "docs/api.md": "# API\n" });
    await sideLink("Changes").click();
    await button("Refresh status").click();
    await page.locator("[data-git-skipped]").getByText(`Left out of Git: ${refused}`, { exact: true }).waitFor();
    await button("Stage all 3 files").click();
    await page.getByText("3 files staged — enter a commit message in the sidebar and click").waitFor();
    expect(cli(project, ["diff", "--cached", "--name-only"]).split("\n").filter(Boolean)).toEqual(["README.mine.md", "docs/api.md", "notes.txt"]);
    expect(cli(project, ["status", "--porcelain", "--", refused])).toBe('?? "..\\\\..\\\\x/"\n');
    expect(await page.locator('[data-git-message="error"]').count()).toBe(0);
  });
});
