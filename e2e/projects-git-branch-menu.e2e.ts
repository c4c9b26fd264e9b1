import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { bootPage, openBootedPage } from "./support/page.mjs";
import { folderRow, requestRow } from "./support/rows.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// "Initialize Git" from a collection's settings, then the status bar's
// branch menu over the repository it made: its states, checkout and
// "Create branch…". The git command line is the oracle.

let page: Page;
let project = "";
/** The questions the page asked with confirm, each answered OK. */
const asked: string[] = [];

const cli = (...args: string[]) =>
  execFileSync("git", ["-C", project, ...args], { encoding: "utf8", env: { ...process.env, GIT_AUTHOR_NAME: "Cli", GIT_AUTHOR_EMAIL: "cli@localhost", GIT_COMMITTER_NAME: "Cli", GIT_COMMITTER_EMAIL: "cli@localhost" } });
const head = () => cli("symbolic-ref", "--short", "HEAD").trim();
const trigger = () => page.locator('footer [data-git-branch-menu="compact"]');
const waitForTitle = (title: string) => page.locator(`footer [data-git-branch-menu="compact"][title="${title}"]`).waitFor();

async function openMenu() {
  await trigger().click();
  await page.getByRole("menu").waitFor();
}

async function createBranchDialog(name: string, button: "Create" | "Rename") {
  await openMenu();
  await page.getByRole("menuitem", { name: "Create branch…" }).click();
  const dialog = page.getByRole("dialog");
  const confirm = dialog.getByRole("button", { name: button, exact: true });
  expect(await confirm.isDisabled()).toBe(true);
  await dialog.getByPlaceholder("feature/my-branch").fill(name);
  expect(await confirm.isDisabled()).toBe(false);
  return { dialog, confirm };
}

beforeAll(async () => {
  await startBrowserAndHost();
  project = join(host.home, "Shop project");
  mkdirSync(project);
  // A first visit creates the database the collection goes into.
  await (await openBootedPage(browser.context, host)).close();
  host.sqlite([folderRow("Shop", null, 1), requestRow("r-login", "Shop", { name: "Login" })].join("\n"));
  page = await openBootedPage(browser.context, host, {
    prepare: (opened) =>
      opened.on("dialog", (box) => {
        asked.push(box.message());
        void box.accept();
      }),
  });
});

afterAll(async () => {
  await stopBrowserAndHost();
});

describe("Initialize Git and the branch menu", () => {
  it("exports the collection from its settings, stages exactly what it wrote and shows the branch", async () => {
    expect(await trigger().count()).toBe(0);
    await page.locator('[data-tree-row="folder:Shop"]').click();
    await host.queueDialogAnswers([project]);
    await page.getByRole("button", { name: "Initialize Git", exact: true }).last().click();
    await waitForTitle("main (no commits yet)");
    expect(cli("diff", "--cached", "--name-only").split("\n").filter(Boolean).sort()).toEqual(
      ["korvane/.gitignore", "korvane/collections/Login.zelk", "korvane/workspace.json"].sort(),
    );
    expect(cli("status", "--porcelain").split("\n").filter((line) => line && !line.startsWith("A "))).toEqual([]);
  });

  it("before the first commit offers to rename the branch, which renames HEAD", async () => {
    await openMenu();
    await page.getByText("No commits yet — creating a branch only renames HEAD. Commit first so branches are kept separately.").waitFor();
    await page.getByRole("menuitem", { name: "✓ main" }).waitFor();
    await page.keyboard.press("Escape");
    const { dialog, confirm } = await createBranchDialog("trunk", "Rename");
    await dialog.getByText("Rename branch", { exact: true }).waitFor();
    await confirm.click();
    await waitForTitle("trunk (no commits yet)");
    expect(head()).toBe("trunk");
  });

  it("lists the local branches sorted, the current one ticked, and switches to another after asking", async () => {
    cli("commit", "-q", "-m", "export");
    cli("branch", "dev");
    cli("branch", "alpha");
    // A file of the user's makes the work tree dirty, so the switch asks first.
    execFileSync("touch", [join(project, "notes.txt")]);
    // The page binds the project again on load and reads the new history.
    await bootPage(page, host);
    await waitForTitle("Branch: trunk");
    await openMenu();
    await page.getByText("3 local branches", { exact: true }).waitFor();
    expect(await page.getByRole("menuitem").allTextContents()).toEqual(["alpha", "dev", "✓ trunk", "Create branch…"]);
    await page.keyboard.press("Escape");
    await openMenu();
    await page.getByRole("menuitem", { name: "dev", exact: true }).click();
    await waitForTitle("Branch: dev");
    expect(head()).toBe("dev");
    expect(asked.pop()).toBe('Switch to "dev"?\n\nYou have uncommitted file changes.\n\nIf Git cannot switch safely, the operation will fail \u2014 commit or discard first.');
  });

  it("creates a branch from the current commit with Enter and switches to it", async () => {
    // The work tree is still dirty: creating asks too.
    const { dialog } = await createBranchDialog("feature/x", "Create");
    await dialog.getByText("Creates a new branch from your current commit and switches to it. Your previous branch stays in the list.").waitFor();
    await dialog.getByPlaceholder("feature/my-branch").press("Enter");
    await waitForTitle("Branch: feature/x");
    expect(head()).toBe("feature/x");
    expect(asked.pop()).toBe('You have uncommitted changes. Create and switch to "feature/x" anyway?');
    expect(cli("branch", "--format=%(refname:short)").split("\n").filter(Boolean).sort()).toEqual(["alpha", "dev", "feature/x", "trunk"]);
  });
});
