import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { bootPage, openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// A project folder opened from the tree's menu, through the real host and
// its file watch: scaffold, binding, autosave, reloads after foreign
// changes, deleted files, name collisions and closing the project. Files
// are read and changed here with Node's own functions, as another program
// would.

let page: Page;
let project = "";
let root = "";
// About 5 s of typing.
const TYPED = "v1/orders?page=1&size=20&sort=asc&fields=id,name,total,status,created,updated&filter=open&expand=lines";
/** Every file write the page asked the host for, by path. */
const writes: string[] = [];

const statusBar = () => page.locator("footer");
const urlField = () => page.locator('[data-request-editor] input[aria-label="URL"]');
const sidebar = () => page.getByTestId("sidebar");
const readJson = (relative: string) => JSON.parse(readFileSync(join(root, relative), "utf8"));
const writesOf = (name: string) => writes.filter((path) => path.endsWith(`/${name}`)).length;

async function menu(item: string) {
  await sidebar().getByRole("button", { name: "Add", exact: true }).click();
  await page.getByRole("menuitem", { name: item }).click();
}

async function expandFolder(id: string) {
  const row = page.locator(`[data-tree-row="folder:${id}"]`);
  await row.waitFor();
  const chevron = row.getByRole("button", { name: "Expand folder" });
  if (await chevron.count()) await chevron.click();
}

/** Opens a request of the sample folder from the tree and waits until the editor shows its file's URL. */
async function openRequest(name: string) {
  await expandFolder(readJson("workspace.json").id);
  await expandFolder(readJson("collections/Getting Started/_folder.json").id);
  await page.locator("[data-request-row]", { hasText: name }).first().click();
  const url = readJson(`collections/Getting Started/${name}.zelk`).url as string;
  await page.waitForFunction((wanted) => document.querySelector<HTMLInputElement>('[data-request-editor] input[aria-label="URL"]')?.value === wanted, url);
}

const tabTitled = (title: string) => page.locator('[role="tab"][data-tab-id]', { hasText: title });

/** Writes a request file into the sample folder, as another program would; a name keeps its id. */
function writeRequestFile(name: string, url: string) {
  const id = `req_${Buffer.from(name).toString("hex").padEnd(16, "0").slice(0, 16)}`;
  writeFileSync(join(root, `collections/Getting Started/${name}.zelk`), JSON.stringify({ id, name, method: "GET", url }));
}

const waitForUrl = (url: string) =>
  page.waitForFunction((wanted) => document.querySelector<HTMLInputElement>('[data-request-editor] input[aria-label="URL"]')?.value === wanted, url);

beforeAll(async () => {
  await startBrowserAndHost();
  project = join(host.home, "Shop API");
  root = join(project, "korvane");
  mkdirSync(project);
  page = await openBootedPage(browser.context, host, {
    prepare: async (opened) =>
      opened.on("request", (request) => {
        const body = request.postData() ?? "";
        if (request.url().endsWith("/ipc/invoke") && body.includes("plugin:fs|write_text_file")) writes.push(JSON.parse(body).args.path);
      }),
  });
});

afterAll(async () => {
  await stopBrowserAndHost();
});

describe("a project folder through the tree", () => {
  it("opens an empty folder: the scaffold is made, the tree names the project and the binding is stored", async () => {
    await host.queueDialogAnswers([project]);
    await menu("Open Git project…");
    await sidebar().getByText("Git project · korvane/").waitFor();
    // The sidebar's title and the collection's row in the tree.
    expect(await sidebar().getByText("Shop API", { exact: true }).count()).toBe(2);
    expect(readdirSync(root).sort()).toEqual([".gitignore", "collections", "environments", "history", "mocks", "scripts", "tests", "variables", "workspace.json"]);
    expect(readJson("workspace.json").name).toBe("Shop API");
    expect(existsSync(join(root, "collections/Getting Started/Hello.zelk"))).toBe(true);
    const stored = JSON.parse((await page.evaluate(() => localStorage.getItem("korvane.workspaceGitProjects")))!);
    expect(stored).toEqual({ "default-workspace": { projectPath: project, workspaceRootPath: root, workspaceName: "Shop API" } });
  });

  it("binds the project again on the next start, with no folder picker", async () => {
    // No dialog answer is queued: a picker would answer as cancelled.
    await bootPage(page, host);
    await sidebar().getByText("Git project · korvane/").waitFor();
    await openRequest("Hello");
  });

  it("shows a request file another program adds, and reloads its clean tab when that program changes it", async () => {
    writeRequestFile("Orders", "http://127.0.0.1:9/orders");
    await page.locator("[data-request-row]", { hasText: "Orders" }).first().waitFor();
    await openRequest("Orders");
    writeRequestFile("Orders", "http://127.0.0.1:9/orders/changed");
    await waitForUrl("http://127.0.0.1:9/orders/changed");
  });

  it("keeps the draft of a tab with unsaved edits when its file changes, and says so", async () => {
    await urlField().click();
    await page.keyboard.press("End");
    await page.keyboard.type("/mine");
    writeRequestFile("Orders", "http://127.0.0.1:9/theirs");
    await page.getByText("Disk changed while you have unsaved edits — your draft was kept.").waitFor();
    expect(await urlField().inputValue()).toBe("http://127.0.0.1:9/orders/changed/mine");
  });

  it("writes a request once after 5 s of typing, showing Saving… and then Saved", async () => {
    await openRequest("Hello");
    const before = writesOf("Hello.zelk");
    await urlField().click();
    await page.keyboard.press("End");
    const sawSaving = statusBar().getByText("Saving…", { exact: true }).waitFor();
    // Typed by the page itself, a character every 50 ms: keys sent one by one
    // from here can leave more than the quiet period between two of them on a
    // loaded machine, and each such gap rightly writes.
    await page.evaluate(async (text) => {
      for (const character of text) {
        document.execCommand("insertText", false, character);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    }, TYPED);
    await sawSaving;
    await statusBar().getByText("Saved", { exact: true }).waitFor();
    expect(writesOf("Hello.zelk") - before).toBe(1);
    expect(readJson("collections/Getting Started/Hello.zelk").url).toBe(`{{baseUrl}}/${TYPED}`);
    expect(await tabTitled("Hello").getByTitle("Unsaved changes").count()).toBe(0);
  });

  it("closes the clean tab of a request whose file another program deletes", async () => {
    writeRequestFile("Users", "http://127.0.0.1:9/users");
    await page.locator("[data-request-row]", { hasText: "Users" }).first().waitFor();
    await openRequest("Users");
    await tabTitled("Users").waitFor();
    rmSync(join(root, "collections/Getting Started/Users.zelk"));
    await tabTitled("Users").waitFor({ state: "detached" });
    await page.locator("[data-request-row]", { hasText: "Users" }).waitFor({ state: "detached" });
  });

  it("gives a new folder with a taken name a number instead of writing into the old one", async () => {
    for (let made = 0; made < 2; made++) {
      await menu("Create collection");
      await page.getByPlaceholder("Collection name").fill("Getting Started");
      await page.getByRole("button", { name: "Create", exact: true }).click();
    }
    await expect.poll(() => existsSync(join(root, "collections/Getting Started (3)/_folder.json"))).toBe(true);
    expect(readJson("collections/Getting Started (2)/_folder.json").name).toBe("Getting Started");
    // The sample folder's own files are untouched.
    expect(readJson("collections/Getting Started/_folder.json").name).toBe("Getting Started");
    expect(readdirSync(join(root, "collections/Getting Started (2)"))).toEqual(["_folder.json"]);
  });

  it("closes the project: the tree shows the database's collections and the binding is gone", async () => {
    await sidebar().getByRole("button", { name: "Close git project (return to local)" }).click();
    await sidebar().getByText("Git project · korvane/").waitFor({ state: "detached" });
    await sidebar().getByText("Collections", { exact: true }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("korvane.workspaceGitProjects"))).toBe("{}");
    await bootPage(page, host);
    expect(await sidebar().getByText("Git project · korvane/").count()).toBe(0);
  });
});
