import { execFileSync } from "node:child_process";
import { existsSync, lstatSync, mkdirSync, readFileSync, readdirSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openBootedPage } from "./support/page.mjs";
import { folderRow, requestRow } from "./support/rows.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// Project folders as others leave them, driven in chromium against
// `korvane --serve`: links to the user's own files, changes made outside
// while a tab has edits, request files and folders without ids, files that
// break, and names the reader skips. The files are read and changed here with
// Node's own functions, as another program would; the git command line is
// the oracle of what changed.

let page: Page;
/** Every path the page asked the host to write a file at. */
const writes: string[] = [];

const gitEnv = { ...process.env, GIT_AUTHOR_NAME: "Cli", GIT_AUTHOR_EMAIL: "cli@localhost", GIT_COMMITTER_NAME: "Cli", GIT_COMMITTER_EMAIL: "cli@localhost" };
const git = (dir: string, ...args: string[]) => execFileSync("git", ["-C", dir, ...args], { encoding: "utf8", env: gitEnv });
const changes = (dir: string) => git(dir, "status", "--porcelain", "-z", "--untracked-files=all").split("\0").filter(Boolean).sort();

const sidebar = () => page.getByTestId("sidebar");
const statusBar = () => page.locator("footer");
const urlField = () => page.locator('[data-request-editor] input[aria-label="URL"]');
const folderName = (name: string) => page.locator("[data-folder-name]", { hasText: new RegExp(`^${name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`) });
const requestEntry = (name: string) => page.locator("[data-request-row]", { hasText: name });
const NOTICE = "Disk changed while you have unsaved edits — your draft was kept.";

async function sidebarMenu(item: string) {
  await sidebar().getByRole("button", { name: "Add", exact: true }).click();
  await page.getByRole("menuitem", { name: item }).click();
}

async function expand(name: string) {
  const row = page.locator('[data-tree-row^="folder:"]', { has: folderName(name) });
  await row.waitFor();
  const chevron = row.getByRole("button", { name: "Expand folder" });
  if (await chevron.count()) await chevron.click();
}

/**
 * A project folder of the home folder, opened through the tree's menu: once
 * its folder is watched and the git tab shows the opening, its collection is
 * expanded. Gives its workspace folder.
 */
async function openProject(project: string): Promise<string> {
  const name = project.slice(project.lastIndexOf("/") + 1);
  const watched = page.waitForResponse((response) => response.url().endsWith("/ipc/invoke") && (response.request().postData() ?? "").includes('"plugin:fs|watch"'));
  await host.queueDialogAnswers([project]);
  await sidebarMenu("Open Git project…");
  await watched;
  await page.getByText(new RegExp(`^Opened ${name} `)).waitFor();
  // Opening a project ends by showing its git tab; a request opened before that would go behind it.
  await page.locator('[role="tab"][data-tab-id][aria-selected="true"]', { hasText: "Git UI" }).waitFor();
  await expand(name);
  return join(project, "korvane");
}

const waitForUrl = (url: string) =>
  page.waitForFunction((wanted) => document.querySelector<HTMLInputElement>('[data-request-editor] input[aria-label="URL"]')?.value === wanted, url);

async function openRequest(name: string, url: string) {
  await requestEntry(name).first().click();
  await waitForUrl(url);
}

async function typeInUrl(text: string) {
  await urlField().click();
  await page.keyboard.press("End");
  await page.keyboard.type(text);
}

const statusText = (text: string) => statusBar().getByText(text, { exact: true });

function workspaceOf(project: string, files: Record<string, unknown>): void {
  const root = join(project, "korvane");
  const all: Record<string, unknown> = { "workspace.json": { version: 1, id: "col_hostile0000000", name: project.slice(project.lastIndexOf("/") + 1) }, ...files };
  for (const [relative, content] of Object.entries(all)) {
    mkdirSync(join(root, relative, ".."), { recursive: true });
    writeFileSync(join(root, relative), typeof content === "string" ? content : JSON.stringify(content));
  }
}

beforeAll(async () => {
  await startBrowserAndHost();
  // A first visit creates the database.
  await (await openBootedPage(browser.context, host)).close();
  host.sqlite(
    [
      folderRow("Shop", null, 1),
      folderRow("..", "Shop", 1),
      requestRow("r-dot-git", "..", { name: ".git", url: "http://127.0.0.1:9/dots" }),
      requestRow("r-hidden", "Shop", { name: ".hidden", url: "http://127.0.0.1:9/hidden" }),
      folderRow("Linked", null, 2),
      requestRow("r-linked", "Linked", { name: "Linked" }),
    ].join("\n"),
  );
  page = await openBootedPage(browser.context, host, {
    prepare: (opened) =>
      opened.on("request", (request) => {
        const body = request.postData() ?? "";
        if (request.url().endsWith("/ipc/invoke") && /plugin:fs\|write_(text_)?file"/.test(body)) writes.push(JSON.parse(body).args.path);
      }),
  });
});

afterAll(async () => {
  await stopBrowserAndHost();
});

describe("Initialize Git on a collection of the database", () => {
  it("writes a folder named .. and requests named with a leading dot where the reader reads them back, and stages them", async () => {
    const project = join(host.home, "Dots");
    mkdirSync(project);
    await folderName("Shop").click();
    await host.queueDialogAnswers([project]);
    await page.getByRole("button", { name: "Initialize Git" }).first().click();
    await sidebar().getByText("Git project · korvane/").waitFor();
    expect(readdirSync(join(project, "korvane/collections")).sort()).toEqual(["Untitled", "hidden.zelk"]);
    expect(JSON.parse(readFileSync(join(project, "korvane/collections/Untitled/_folder.json"), "utf8")).name).toBe("..");
    expect(JSON.parse(readFileSync(join(project, "korvane/collections/Untitled/git.zelk"), "utf8")).name).toBe(".git");
    expect(existsSync(join(project, "korvane/collections/.git"))).toBe(false);
    await expect.poll(() => changes(project).filter((line) => line.includes("collections/"))).toEqual([
      "A  korvane/collections/Untitled/_folder.json",
      "A  korvane/collections/Untitled/git.zelk",
      "A  korvane/collections/hidden.zelk",
    ]);
    // Read back from the folder, every request is in the tree under its own name.
    await expand("Shop");
    await expand("..");
    await requestEntry(".git").waitFor();
    await requestEntry(".hidden").waitFor();
    await sidebar().getByRole("button", { name: "Close git project (return to local)" }).click();
    await sidebar().getByText("Git project · korvane/").waitFor({ state: "detached" });
  });

  it("says why when the project's korvane/ is a link, and writes nothing through it", async () => {
    const project = join(host.home, "Linked project");
    const elsewhere = join(host.home, "elsewhere");
    // A retry finds the folders of the first try.
    mkdirSync(project, { recursive: true });
    mkdirSync(elsewhere, { recursive: true });
    if (!existsSync(join(project, "korvane"))) symlinkSync(elsewhere, join(project, "korvane"));
    // The git tab of the test before may come to the front over the settings; choosing the folder again brings them back.
    const title = page.locator("[data-settings-title]", { hasText: /^Linked$/ });
    await expect
      .poll(async () => {
        if (await title.isVisible()) return true;
        await folderName("Linked").click();
        return title.isVisible();
      })
      .toBe(true);
    await host.queueDialogAnswers([project]);
    // The git tab left open by the test before offers a button of the same name.
    await page.locator("[data-collection-settings]").getByRole("button", { name: "Initialize Git" }).first().click();
    // The git tab of the test before may come to the front meanwhile; the failure stays in the settings.
    const refusal = page.getByRole("alert").getByText(`ELOOP: refused to write through a symbolic link: ${join(project, "korvane")}`);
    await expect
      .poll(async () => {
        if (await refusal.isVisible()) return true;
        await folderName("Linked").click();
        return refusal.isVisible();
      })
      .toBe(true);
    expect(readdirSync(elsewhere)).toEqual([]);
    expect(lstatSync(join(project, "korvane")).isSymbolicLink()).toBe(true);
    expect(await sidebar().getByText("Git project · korvane/").count()).toBe(0);
  });
});

describe("a project folder from someone else", () => {
  it("Add request and typing never write through a link to a file outside the project", async () => {
    const project = join(host.home, "Cloned");
    const bashrc = join(host.home, ".bashrc");
    const dotfile = "export PATH=/usr/bin:/bin\n";
    writeFileSync(bashrc, dotfile);
    workspaceOf(project, { "collections/Getting Started/_folder.json": { id: "fld_started00000000", name: "Getting Started" } });
    symlinkSync(bashrc, join(project, "korvane/collections/Getting Started/New Request.zelk"));
    const root = await openProject(project);

    await folderName("Getting Started").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Add request" }).click();
    await page.locator('[role="tab"][data-tab-id]', { hasText: "New Request" }).waitFor();
    await urlField().fill("http://127.0.0.1:9/typed");
    await statusText("Saved").waitFor();

    expect(readFileSync(bashrc, "utf8")).toBe(dotfile);
    expect(lstatSync(join(root, "collections/Getting Started/New Request.zelk")).isSymbolicLink()).toBe(true);
    const written = JSON.parse(readFileSync(join(root, "collections/Getting Started/New Request (2).zelk"), "utf8"));
    expect([written.name, written.url]).toEqual(["New Request", "http://127.0.0.1:9/typed"]);
    expect(writes.filter((path) => path.startsWith(root)).every((path) => path.endsWith("/New Request (2).zelk"))).toBe(true);
  });

  it("a change made outside during the autosave delay is never written over; the user keeps theirs or overwrites", async () => {
    const project = join(host.home, "Teammate");
    const file = "collections/Orders.zelk";
    const ours = { id: "req_orders00000000", name: "Orders", method: "GET", url: "http://127.0.0.1:9/orders" };
    workspaceOf(project, { [file]: ours, "collections/Users.zelk": { id: "req_users000000000", name: "Users", method: "GET", url: "http://127.0.0.1:9/users" } });
    const root = await openProject(project);
    const onDisk = () => readFileSync(join(root, file), "utf8");
    const theirs = (url: string) => JSON.stringify({ ...ours, url, description: "pulled" });

    await openRequest("Orders", ours.url);
    await typeInUrl("/mine");
    // A pull lands before the tab's autosave is due.
    writeFileSync(join(root, file), theirs("http://127.0.0.1:9/theirs"));
    await page.getByText(NOTICE).waitFor();
    // Typing again, after the reload that kept the draft, saves again: still not over their change.
    await typeInUrl("/again");
    await statusText("Saving…").waitFor();
    await statusText("Save failed").waitFor();
    expect(await statusText("Save failed").getAttribute("title")).toBe("The file changed on disk — your draft was kept.");
    expect(onDisk()).toBe(theirs("http://127.0.0.1:9/theirs"));
    expect(await urlField().inputValue()).toBe("http://127.0.0.1:9/orders/mine/again");

    await page.getByRole("button", { name: "Overwrite", exact: true }).click();
    await statusText("Saved").waitFor();
    await page.getByText(NOTICE).waitFor({ state: "detached" });
    expect(JSON.parse(onDisk())).toMatchObject({ url: "http://127.0.0.1:9/orders/mine/again", description: "pulled" });

    // With another file, the user keeps theirs: the draft's save still waiting is dropped.
    const users = "collections/Users.zelk";
    const before = writes.length;
    await openRequest("Users", "http://127.0.0.1:9/users");
    await typeInUrl("/mine");
    writeFileSync(join(root, users), JSON.stringify({ id: "req_users000000000", name: "Users", method: "GET", url: "http://127.0.0.1:9/their-users" }));
    await page.getByText(NOTICE).waitFor();
    await page.getByRole("button", { name: "Reload from disk", exact: true }).click();
    await waitForUrl("http://127.0.0.1:9/their-users");
    await page.getByText(NOTICE).waitFor({ state: "detached" });
    expect(JSON.parse(readFileSync(join(root, users), "utf8")).url).toBe("http://127.0.0.1:9/their-users");
    expect(writes.slice(before)).toEqual([]);
  });

  it("a request file without an id in a folder without settings is saved to its own file after Refresh from disk", async () => {
    const project = join(host.home, "Ids");
    workspaceOf(project, { "collections/Plain/No id.zelk": { name: "No id", method: "GET", url: "http://127.0.0.1:9/a" } });
    git(project, "init", "-q", "-b", "main");
    git(project, "add", "-A");
    git(project, "commit", "-q", "-m", "as cloned");
    const root = await openProject(project);

    await expand("Plain");
    await openRequest("No id", "http://127.0.0.1:9/a");
    for (const typed of ["/b", "/c"]) {
      // The edit comes after the whole folder was read again.
      const read = page.waitForResponse((response) => response.url().endsWith("/ipc/invoke") && (response.request().postData() ?? "").includes("plugin:fs|read_text_files"));
      await sidebarMenu("Refresh from disk");
      await read;
      await typeInUrl(typed);
      await statusText("Saving…").waitFor();
      await statusText("Saved").waitFor();
      expect(changes(project)).toEqual([" M korvane/collections/Plain/No id.zelk"]);
    }
    const saved = JSON.parse(readFileSync(join(root, "collections/Plain/No id.zelk"), "utf8"));
    expect(saved.url).toBe("http://127.0.0.1:9/a/b/c");
    expect(saved.id).toMatch(/^req_[0-9a-f]{16}$/);
  });

  it("a request file broken outside, or one past 16 MB, is named in the status bar until the folder reads again", async () => {
    const project = join(host.home, "Broken");
    workspaceOf(project, { "collections/Fine.zelk": { id: "req_fine0000000000", name: "Fine", method: "GET" } });
    const root = await openProject(project);
    await requestEntry("Fine").waitFor();
    const failed = statusText("Reload failed");

    writeFileSync(join(root, "collections/Broken.zelk"), "{ not json");
    await failed.waitFor();
    expect(await failed.getAttribute("title")).toBe("Cannot read collections/Broken.zelk: Failed to parse JSON");
    writeFileSync(join(root, "collections/Broken.zelk"), JSON.stringify({ id: "req_broken00000000", name: "Mended" }));
    await requestEntry("Mended").waitFor();
    await failed.waitFor({ state: "detached" });

    writeFileSync(join(root, "collections/Huge.zelk"), `{"name": "Huge", "body": {"type": "raw", "content": "${"x".repeat(17 << 20)}"}}`);
    await sidebarMenu("Refresh from disk");
    await failed.waitFor();
    expect(await failed.getAttribute("title")).toBe("File collections/Huge.zelk is larger than 16 MB and was not read");
    // The tree still shows the folder as last read.
    expect(await requestEntry("Mended").count()).toBe(1);
  });
});
