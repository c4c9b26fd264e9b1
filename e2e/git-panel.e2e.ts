import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startGitServer, type GitServer } from "./support/git-server.mjs";
import { gitMessageShown, recordGitMessages } from "./support/git-views";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

/*
 * The git tab as a user goes through it, against the real host and `git
 * http-backend` on loopback behind a Basic-auth gate: open a project, make its
 * repository, add and remove remotes, push, fetch and pull, and keep the
 * credentials. The git command line makes the commits the tab has no part
 * in and checks what the tab wrote.
 */

// No Secret Service for this host: saved credentials live in the page's memory only.
process.env.DBUS_SESSION_BUS_ADDRESS = "unix:path=/nonexistent/korvane-test-bus";

// Distinctive, so a search of the page cannot mistake anything else for it.
const TOKEN = "tok_GitPanelE2e_5b7e91c3";
const USER = { username: "octo", password: TOKEN };
const AUTH_TEXT = "Authentication failed. Open Sync → set a GitHub Personal Access Token (PAT) as the password (username can be your GitHub username or `git`).";

let page: Page;
let gate: GitServer;
let project = "";
let remotes = "";

const cliEnv = { ...process.env, GIT_AUTHOR_NAME: "Cli", GIT_AUTHOR_EMAIL: "cli@localhost", GIT_COMMITTER_NAME: "Cli", GIT_COMMITTER_EMAIL: "cli@localhost" };
const cli = (dir: string, ...args: string[]) => execFileSync("git", ["-C", dir, ...args], { encoding: "utf8", env: cliEnv });

const panel = () => page.locator("[data-git-panel]");
const side = () => page.locator("[data-git-side]");
const message = () => page.locator("[data-git-message]");
const button = (name: string) => page.getByRole("button", { name, exact: true });
const sideLink = (name: string) => side().getByRole("button", { name: new RegExp(`^${name}`) });
/** Fetch, Pull or Push, with the count of its badge, if any, after the label. */
const syncButton = (name: string) => page.locator(`[data-git-sync] [data-sync-action="${name}"]`);

/** Waits until the message bar has shown exactly `text`, and forgets what it showed up to then. */
const messageReads = (text: string) => gitMessageShown(page, text);

/** Waits until the git panel shows `page` in its main area. */
async function showsPage(name: string) {
  await page.locator(`[data-git-panel][data-git-page="${name}"]`).waitFor();
}

/** Reads the status again from the overview. */
async function refreshFromOverview() {
  await sideLink("Changes").click();
  await showsPage("overview");
  await button("Refresh status").click();
}

/** Everything of the page a user or a script could read: the markup and every field's value. */
async function pageText(): Promise<string> {
  const values = await page.evaluate(() => Array.from(document.querySelectorAll("input, textarea"), (field) => (field as HTMLInputElement).value).join("\n"));
  return `${await page.content()}\n${values}`;
}

/** A commit on the remote's main made by another clone, as a teammate would. */
function commitOnRemote(file: string, text: string) {
  const clone = join(host.home, `clone-${file}`);
  execFileSync("git", ["clone", "-q", join(remotes, "shop.git"), clone], { env: cliEnv });
  writeFileSync(join(clone, file), text);
  cli(clone, "add", file);
  cli(clone, "commit", "-q", "-m", `Add ${file}`);
  cli(clone, "push", "-q", "origin", "main");
}

beforeAll(async () => {
  await startBrowserAndHost();
  project = join(host.home, "Shop API");
  remotes = join(host.home, "remotes");
  mkdirSync(project);
  mkdirSync(remotes);
  execFileSync("git", ["init", "-q", "--bare", "-b", "main", join(remotes, "shop.git")]);
  execFileSync("git", ["init", "-q", "--bare", "-b", "main", join(remotes, "backup.git")]);
  gate = await startGitServer({ root: remotes, credentials: USER });
  page = await openBootedPage(browser.context, host, { prepare: (opened) => opened.addInitScript(recordGitMessages) });
});

afterAll(async () => {
  await gate?.close();
  await stopBrowserAndHost();
});

describe("the git tab from an empty folder to a synchronised repository", () => {
  it("opens from the tree's Open Git UI on the open-project page, and Open Project… binds the folder", async () => {
    await page.getByTestId("sidebar").getByRole("button", { name: "Open Git UI" }).click();
    await page.locator('[role="tab"][data-tab-id]', { hasText: "Git UI" }).waitFor();
    await page.getByRole("heading", { name: "Open a project" }).waitFor();
    expect(await page.getByText("workspace will be created if missing.").count()).toBe(1);

    // A cancelled picker leaves the page as it was.
    await host.queueDialogAnswers([null]);
    await button("Open Project…").click();
    await expect.poll(() => button("Open Project…").isEnabled()).toBe(true);
    await page.getByRole("heading", { name: "Open a project" }).waitFor();

    await host.queueDialogAnswers([project]);
    await button("Open Project…").click();
    await messageReads("Opened Shop API — korvane/ workspace ready");
    await showsPage("init");
    await side().getByText("Initialize Git to manage changes").waitFor();
    expect(await side().getByText("Shop API", { exact: true }).count()).toBe(1);
    expect(existsSync(join(project, "korvane/workspace.json"))).toBe(true);
  });

  it("initialises the repository from the offer and shows the overview's first steps", async () => {
    await page.getByRole("heading", { name: "Initialize Git Repository" }).waitFor();
    await button("Initialize Git").click();
    await messageReads("Git repository initialized");
    await showsPage("overview");
    expect(cli(project, "symbolic-ref", "HEAD").trim()).toBe("refs/heads/main");
    await side().getByText("main · unborn").waitFor();
    await panel().getByText("(no commits yet)").waitFor();

    const untracked = cli(project, "status", "--porcelain", "--untracked-files=all").split("\n").filter(Boolean).length;
    expect(untracked).toBeGreaterThan(1);
    await sideLink("Changes").filter({ hasText: String(untracked) }).waitFor();
    await button(`Stage all ${untracked} files`).click();
    await panel().getByText(`${untracked} files staged — enter a commit message in the sidebar and click`).waitFor();
    expect(cli(project, "diff", "--cached", "--name-only").split("\n").filter(Boolean)).toHaveLength(untracked);
    // Nothing to connect before the first commit.
    expect(await page.getByText("Connect a remote (optional)").count()).toBe(0);

    cli(project, "commit", "-q", "-m", "First");
    await button("Refresh status").click();
    await page.getByText("Connect a remote (optional)").waitFor();
    await panel().getByText("Working tree clean. Select a changed file in the sidebar to view its diff.").waitFor();
    expect(await side().getByText("main · unborn").count()).toBe(0);
  });

  it("without a remote, Remotes and Sync ask for one", async () => {
    for (const section of ["Remotes", "Sync"]) {
      await sideLink(section).click();
      await showsPage("connectRemote");
      await page.getByText("Paste an existing GitHub, GitLab, or other Git HTTPS URL to fetch, pull, and push.").waitFor();
    }
  });

  it("adds a remote whose URL carries a user and token: the remote is stored without them, and they are offered for saving", async () => {
    await sideLink("Changes").click();
    await button("Add Remote").click();
    const dialog = page.locator("[data-add-remote-dialog]");
    await dialog.waitFor();
    expect(await dialog.getByLabel("Name").inputValue()).toBe("origin");
    expect(await button("Add Remote").last().isDisabled()).toBe(true);
    await dialog.getByLabel("URL").fill(`http://octo:${TOKEN}@${new URL(gate.origin).host}/shop.git`);
    await dialog.getByText("Save the user name and password from this URL").click();
    await dialog.getByRole("button", { name: "Add Remote" }).click();
    await messageReads("Remote origin added");
    await dialog.waitFor({ state: "detached" });
    expect(cli(project, "config", "remote.origin.url").trim()).toBe(`${gate.origin}/shop.git`);
    await button("Open Sync (fetch / pull / push)").waitFor();
    expect(await pageText()).not.toContain(TOKEN);
  });

  it("lists the remotes, adds another from the list and removes it after asking", async () => {
    await sideLink("Remotes").click();
    await showsPage("remotes");
    await page.locator('[data-git-remote="origin"]').getByText(`${gate.origin}/shop.git`).waitFor();

    await page.locator("[data-git-remotes]").getByRole("button", { name: "Add Remote" }).click();
    const dialog = page.locator("[data-add-remote-dialog]");
    // The name used last stays; the URL starts empty.
    expect(await dialog.getByLabel("Name").inputValue()).toBe("origin");
    expect(await dialog.getByLabel("URL").inputValue()).toBe("");
    await dialog.getByLabel("Name").fill("backup");
    await dialog.getByLabel("URL").fill(`${gate.origin}/backup.git`);
    await dialog.getByLabel("URL").press("Enter");
    await messageReads("Remote backup added");
    // Adding a remote goes back to the overview.
    await showsPage("overview");
    await sideLink("Remotes").click();
    const backup = page.locator('[data-git-remote="backup"]');
    await backup.waitFor();

    page.once("dialog", (asked) => {
      expect(asked.message()).toBe('Remove remote "backup"?');
      void asked.dismiss();
    });
    await backup.getByRole("button", { name: "Remove backup" }).click();
    expect(cli(project, "remote").split("\n").filter(Boolean)).toEqual(["backup", "origin"].sort());

    page.once("dialog", (asked) => void asked.accept());
    await backup.getByRole("button", { name: "Remove backup" }).click();
    await messageReads("Remote backup removed");
    await backup.waitFor({ state: "detached" });
    expect(cli(project, "remote").trim()).toBe("origin");
  });

  it("pushes with the saved credentials and counts the commits ahead and behind", async () => {
    await sideLink("Sync").click();
    await showsPage("sync");
    const sync = page.locator("[data-git-sync]");
    await sync.getByText("Fetch, pull, or push on").waitFor();
    await sync.getByText("Last fetched: Never").waitFor();

    await syncButton("Push").click();
    await messageReads("Pushed to remote");
    expect(execFileSync("git", ["-C", join(remotes, "shop.git"), "log", "--format=%s", "main"], { encoding: "utf8" }).trim()).toBe("First");
    await sync.getByText("Your branch is up to date").waitFor();
    expect(gate.seen.some((seen) => seen.authorization === `Basic ${Buffer.from(`octo:${TOKEN}`).toString("base64")}`)).toBe(true);

    writeFileSync(join(project, "notes.txt"), "local\n");
    cli(project, "add", "notes.txt");
    cli(project, "commit", "-q", "-m", "Local note");
    await refreshFromOverview();
    await side().locator("[data-sync-counters]").getByText("↑1 ↓0").waitFor();
    await sideLink("Sync").click();
    await sync.getByText("1 commit ahead of remote").waitFor();
    expect(await sync.locator("[data-git-counters]").textContent()).toBe("↑ 1 Ahead | ↓ 0 Behind");
    expect(await syncButton("Push").locator("[data-badge]").textContent()).toBe("1");
    await syncButton("Push").click();
    await messageReads("Pushed to remote");
    await sync.getByText("Your branch is up to date").waitFor();
    expect(await side().locator("[data-sync-counters]").count()).toBe(0);

    commitOnRemote("team.txt", "from the team\n");
    await syncButton("Fetch").click();
    await messageReads("Fetched from remote");
    await sync.getByText("1 commit behind remote").waitFor();
    await sync.getByText("Last fetched: less than a minute ago").waitFor();
    expect(await sync.locator("[data-git-counters]").textContent()).toBe("↑ 0 Ahead | ↓ 1 Behind");
    expect(await syncButton("Pull").locator("[data-badge]").textContent()).toBe("1");
    expect(existsSync(join(project, "team.txt"))).toBe(false);

    await syncButton("Pull").click();
    await messageReads("Pulled from remote");
    await sync.getByText("Your branch is up to date").waitFor();
    expect(readFileSync(join(project, "team.txt"), "utf8")).toBe("from the team\n");
  });

  it("keeps the credentials without ever showing the saved token: Saved, Replace and Clear", async () => {
    const box = page.locator("[data-git-credentials]");
    await box.getByText("Saved · Show").waitFor();
    await box.getByRole("button", { name: /GitHub credentials \(PAT\)/ }).click();
    await box.getByText("Saved for octo").waitFor();
    expect(await box.getByPlaceholder("Personal Access Token").count()).toBe(0);
    expect(await pageText()).not.toContain(TOKEN);

    await box.getByRole("button", { name: "Clear", exact: true }).click();
    await messageReads("Cleared Git credentials");
    await box.getByText("Not set · Hide").waitFor();
    // The gate refuses a fetch without credentials, and the bar says where to set them.
    await syncButton("Fetch").click();
    await message().getByText(AUTH_TEXT, { exact: true }).waitFor();
    expect(await message().getAttribute("data-git-message")).toBe("error");
    // Errors stay until dismissed.
    await page.getByRole("button", { name: "Dismiss" }).click();
    await message().waitFor({ state: "detached" });

    // A token of blanks clears instead of saving.
    await box.getByPlaceholder("Personal Access Token").fill("   ");
    await box.getByRole("button", { name: "Save", exact: true }).click();
    await messageReads("Cleared saved Git credentials");

    await box.getByPlaceholder("Username").fill("octo");
    await box.getByPlaceholder("Personal Access Token").fill(TOKEN);
    await box.getByRole("button", { name: "Save", exact: true }).click();
    await messageReads("Saved GitHub credentials for fetch / pull / push");
    await box.getByText("Saved for octo").waitFor();
    expect(await pageText()).not.toContain(TOKEN);
    await syncButton("Fetch").click();
    await messageReads("Fetched from remote");

    // Coming back reads the saved set again, folded, and still without the token.
    await sideLink("Remotes").click();
    await sideLink("Sync").click();
    await page.locator("[data-git-credentials]").getByText("Saved · Show").waitFor();
    expect(await pageText()).not.toContain(TOKEN);

    await box.getByRole("button", { name: /GitHub credentials \(PAT\)/ }).click();
    await box.getByRole("button", { name: "Replace", exact: true }).click();
    expect(await box.getByPlaceholder("Personal Access Token").inputValue()).toBe("");
    expect(await box.getByPlaceholder("Username").inputValue()).toBe("octo");
  });

  it("opens the remotes section from the status bar's remote", async () => {
    await page.locator("footer").getByTitle(/Open Remotes in Git UI/).click();
    await showsPage("remotes");
    await page.locator('[data-git-remote="origin"]').waitFor();
    expect(await pageText()).not.toContain(TOKEN);
  });
});
