// Shared by the browser tests of the git tab: repositories made with the git
// command line, and the page's way into one through the tree's menu.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { launchBrowser, type Browser } from "./browser.mjs";
import { startServeHost, type ServeHost } from "./host.mjs";
import { openBootedPage } from "./page.mjs";

const IDENTITY = { GIT_AUTHOR_NAME: "Cli", GIT_AUTHOR_EMAIL: "cli@localhost", GIT_COMMITTER_NAME: "Cli", GIT_COMMITTER_EMAIL: "cli@localhost" };

/** Runs git in `dir`; `env` adds to the identity (dates, for example). */
export function cli(dir: string, args: string[], env: Record<string, string> = {}): string {
  return execFileSync("git", ["-C", dir, "-c", "commit.gpgsign=false", ...args], { encoding: "utf8", env: { ...process.env, ...IDENTITY, ...env } });
}

/** Git's own answer, failing or not (a merge that stops at conflicts exits with 1). */
export function cliMayFail(dir: string, args: string[]): void {
  try {
    cli(dir, args);
  } catch {
    // The state it left is what the test looks at.
  }
}

export function writeFiles(dir: string, files: Record<string, string | Uint8Array>): void {
  for (const [path, content] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, path)), { recursive: true });
    writeFileSync(join(dir, path), content);
  }
}

/** A repository on main whose first commit holds `files`. */
export function repository(dir: string, files: Record<string, string | Uint8Array>): string {
  mkdirSync(dir, { recursive: true });
  cli(dir, ["init", "-q", "-b", "main"]);
  writeFiles(dir, files);
  cli(dir, ["add", "-A"]);
  cli(dir, ["commit", "-q", "-m", "First"]);
  return dir;
}

/** Opens `dir` through "Open Git project…" and waits for the git tab to show its changes. */
export async function openGitProject(page: Page, host: ServeHost, dir: string): Promise<void> {
  await host.queueDialogAnswers([dir]);
  await page.getByTestId("sidebar").getByRole("button", { name: "Add", exact: true }).click();
  await page.getByRole("menuitem", { name: "Open Git project…" }).click();
  await page.locator("[data-git-changes]").waitFor();
}

/** The row of `path` in the staged or unstaged list. */
export function changeRow(page: Page, mode: "staged" | "unstaged", path: string): Locator {
  return page.locator(`[data-change-row^="${mode}:${path}:"]`);
}

/** A section link of the git tab's side column. */
export function sectionLink(page: Page, name: string): Locator {
  return page.getByRole("button", { name, exact: true }).or(page.getByRole("link", { name, exact: true })).first();
}

export interface GitTab {
  host: ServeHost;
  browser: Browser;
  page: Page;
  project: string;
  close(): Promise<void>;
}

/** A host and a page with the project that `makeProject` made in the host's home open in the git tab. */
export async function openGitTab(makeProject: (home: string) => string): Promise<GitTab> {
  const host = await startServeHost();
  const project = makeProject(host.home);
  const browser = await launchBrowser();
  const page = await openBootedPage(browser.context, host);
  await openGitProject(page, host, project);
  return {
    host,
    browser,
    page,
    project,
    close: async () => {
      await browser.close();
      await host.stop();
    },
  };
}

/*
 * Success messages go away after 4 s, so the page records every text the git
 * tab's message bar shows (null while it is hidden) and the tests read that
 * record: a loaded machine cannot make one pass unseen. An init script.
 */
export function recordGitMessages() {
  const shown: Array<string | null> = [];
  (window as unknown as { gitMessages: Array<string | null> }).gitMessages = shown;
  new MutationObserver(() => {
    const text = document.querySelector("[data-git-message]")?.textContent ?? null;
    if (shown.at(-1) !== text) shown.push(text);
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

/** Waits until the message bar has shown exactly `text`, and forgets what it showed up to then. */
export async function gitMessageShown(page: Page, text: string): Promise<void> {
  await page.waitForFunction((wanted) => (window as unknown as { gitMessages: unknown[] }).gitMessages.includes(wanted), text);
  await page.evaluate((wanted) => {
    const shown = (window as unknown as { gitMessages: unknown[] }).gitMessages;
    shown.splice(0, shown.indexOf(wanted) + 1);
  }, text);
}
