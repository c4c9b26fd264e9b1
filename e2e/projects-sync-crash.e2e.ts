import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, type Browser } from "./support/browser.mjs";
import { startServeHost, type ServeHost } from "./support/host.mjs";
import { bootPage, openBootedPage } from "./support/page.mjs";

// The host is killed while the page autosaves a request into a project
// folder, then started again on the same home folder: every save the page
// reported as saved is on disk, the file is whole, and opening the project
// again clears what the cut write left behind.

let home = "";
let host: ServeHost;
let browser: Browser;
let page: Page;

const HELLO = "collections/Getting Started/Hello.zelk";
const urlField = () => page.locator('[data-request-editor] input[aria-label="URL"]');
const statusBar = () => page.locator("footer");

async function openProject(project: string) {
  await host.queueDialogAnswers([project]);
  await page.getByTestId("sidebar").getByRole("button", { name: "Add", exact: true }).click();
  await page.getByRole("menuitem", { name: "Open Git project…" }).click();
  await page.getByTestId("sidebar").getByText("Git project · korvane/").waitFor();
  // Opening a project ends by showing its git tab; a request opened before that would go behind it.
  await page.locator('[role="tab"][data-tab-id]', { hasText: "Git UI" }).waitFor();
  await page.locator('[role="tab"][data-tab-id][aria-selected="true"]', { hasText: "Git UI" }).waitFor();
}

async function openHello(root: string) {
  for (const file of ["workspace.json", "collections/Getting Started/_folder.json"]) {
    const row = page.locator(`[data-tree-row="folder:${JSON.parse(readFileSync(join(root, file), "utf8")).id}"]`);
    await row.waitFor();
    const chevron = row.getByRole("button", { name: "Expand folder" });
    if (await chevron.count()) await chevron.click();
  }
  await page.locator("[data-request-row]", { hasText: "Hello" }).first().click();
  const url = JSON.parse(readFileSync(join(root, HELLO), "utf8")).url as string;
  await page.waitForFunction((wanted) => document.querySelector<HTMLInputElement>('[data-request-editor] input[aria-label="URL"]')?.value === wanted, url);
}

beforeAll(async () => {
  home = mkdtempSync(join(tmpdir(), "korvane-sync-crash-"));
  host = await startServeHost({ home });
  browser = await launchBrowser();
  page = await openBootedPage(browser.context, host);
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
  if (home) rmSync(home, { recursive: true, force: true });
});

describe("killing the host during autosaves", () => {
  it("loses no save the page reported, leaves the file whole, and the next open clears the cut write's leftovers", async () => {
    const project = join(home, "Crash");
    const root = join(project, "korvane");
    mkdirSync(project);
    await openProject(project);
    await openHello(root);

    let saved = await urlField().inputValue();
    for (const part of ["/one", "/two", "/three"]) {
      await urlField().click();
      await page.keyboard.press("End");
      await page.keyboard.type(part);
      await statusBar().getByText("Saved", { exact: true }).waitFor();
      saved += part;
      expect(JSON.parse(readFileSync(join(root, HELLO), "utf8")).url).toBe(saved);
    }

    // The next save is cut: the host dies as the page sends its write.
    const writing = page.waitForRequest((request) => (request.postData() ?? "").includes("plugin:fs|write_text_file") && (request.postData() ?? "").includes("Hello.zelk"));
    await urlField().click();
    await page.keyboard.press("End");
    await page.keyboard.type("/four");
    await writing;
    await host.kill();

    const onDisk = JSON.parse(readFileSync(join(root, HELLO), "utf8"));
    expect([saved, `${saved}/four`]).toContain(onDisk.url);

    host = await startServeHost({ home });
    // A new host is a new origin: the page has no binding there and opens the project again.
    await bootPage(page, host);
    await openProject(project);
    expect(readdirSync(join(root, "collections/Getting Started")).filter((name) => name.includes(".tmp-"))).toEqual([]);
    await openHello(root);
    expect(await urlField().inputValue()).toBe(onDisk.url);
  });
});
