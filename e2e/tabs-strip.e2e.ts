import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openBootedPage } from "./support/page.mjs";
import { folderRow, requestRow } from "./support/rows.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// The tab strip in chromium against `korvane --serve`: closing tabs that hold
// unsaved edits, and tabs following renames made in the collection tree.

beforeAll(async () => {
  await startBrowserAndHost();
  // A first visit creates the database.
  await (await openBootedPage(browser.context, host)).close();
  host.sqlite(
    [
      folderRow("Desk", null, 1000),
      requestRow("notes", "Desk", { url: "http://127.0.0.1:9/notes" }),
      folderRow("Shop", null, 2000),
      folderRow("Orders", "Shop", 1000),
      requestRow("list-orders", "Orders", { name: "list orders", url: "http://127.0.0.1:9/orders" }),
    ].join("\n"),
  );
});

afterAll(async () => {
  await stopBrowserAndHost();
});

const strip = (page: Page) => page.getByRole("tablist", { name: "Open tabs" });
const tabNamed = (page: Page, title: string) => strip(page).getByRole("tab").filter({ has: page.getByText(title, { exact: true }) });
const tabTitles = (page: Page) => strip(page).getByRole("tab").evaluateAll((tabs) => tabs.map((tab) => tab.querySelector("span + span")?.textContent ?? ""));
const folderName = (page: Page, name: string) => page.locator("[data-folder-name]", { hasText: new RegExp(`^${name}$`) });
const requestButton = (page: Page, name: string) => page.locator("[data-request-row]", { hasText: new RegExp(`${name}$`) });
const editor = (page: Page) => page.locator("[data-request-editor]");

/** Answers the window's confirmation boxes in turn and gives the questions asked so far. */
function answerConfirms(page: Page, answers: boolean[]): string[] {
  const asked: string[] = [];
  page.on("dialog", (dialog) => {
    asked.push(dialog.message());
    void (answers.shift() ? dialog.accept() : dialog.dismiss());
  });
  return asked;
}

async function openNotes(page: Page) {
  const desk = folderName(page, "Desk");
  if (!(await requestButton(page, "notes").count())) await desk.click();
  await requestButton(page, "notes").click();
  await tabNamed(page, "notes").waitFor();
  await editor(page).waitFor();
}

const EDITED_URL = "http://127.0.0.1:9/notes/new";

/** Turns the saved GET into a POST with another URL and a JSON body, as a user would. */
async function editNotes(page: Page) {
  await editor(page).getByLabel("Method").selectOption("POST");
  await editor(page).getByLabel("URL", { exact: true }).fill(EDITED_URL);
  await editor(page).getByRole("tab", { name: "Body", exact: true }).click();
  await editor(page).getByLabel("Body type").selectOption("json");
  const body = editor(page).locator("[data-code-editor=json]");
  await body.click();
  await page.keyboard.type('{"title":"kept"');
  await tabNamed(page, "notes").getByTitle("Unsaved changes").waitFor();
}

async function expectEditsKept(page: Page) {
  expect(await editor(page).getByLabel("Method").inputValue()).toBe("POST");
  expect(await editor(page).getByLabel("URL", { exact: true }).inputValue()).toBe(EDITED_URL);
  expect(await editor(page).locator("[data-code-editor=json] .view-lines").innerText()).toContain('{"title":"kept"');
}

const closePaths: Array<{ path: string; close(page: Page): Promise<void> }> = [
  { path: "the close button", close: (page) => tabNamed(page, "notes").getByRole("button", { name: "Close tab" }).click() },
  { path: "a middle click", close: (page) => tabNamed(page, "notes").click({ button: "middle" }) },
  {
    path: "Ctrl+W",
    close: async (page) => {
      // Ctrl+W inside a field belongs to the field, so the focus leaves the body editor first.
      await tabNamed(page, "notes").click();
      await page.keyboard.press("Control+w");
    },
  },
];

describe("closing a tab with unsaved edits", () => {
  it.each(closePaths)("asks on $path, keeps tab and edits on a refusal, closes on consent, and closes a clean tab without asking", async ({ close }) => {
    const page = await openBootedPage(browser.context, host);
    try {
      const asked = answerConfirms(page, [false, true]);
      await openNotes(page);
      await editNotes(page);

      await close(page);
      await expect.poll(() => asked.length).toBe(1);
      expect(asked).toEqual(["Discard unsaved changes to notes?"]);
      expect(await tabNamed(page, "notes").getAttribute("aria-selected")).toBe("true");
      await expectEditsKept(page);

      await close(page);
      await tabNamed(page, "notes").waitFor({ state: "detached" });
      expect(asked).toHaveLength(2);

      // Reopened from the tree it is the stored GET again, with nothing to lose.
      await openNotes(page);
      expect(await editor(page).getByLabel("Method").inputValue()).toBe("GET");
      await close(page);
      await tabNamed(page, "notes").waitFor({ state: "detached" });
      expect(asked).toHaveLength(2);
    } finally {
      await page.close();
    }
  });

  it("asks before closing a settings tab with unsaved edits", async () => {
    const page = await openBootedPage(browser.context, host);
    try {
      const asked = answerConfirms(page, [false, true]);
      await folderName(page, "Desk").click();
      await page.getByLabel("Documentation").fill("unsaved words");
      const tab = tabNamed(page, "Desk");
      await tab.getByTitle("Unsaved changes").waitFor();

      await tab.getByRole("button", { name: "Close tab" }).click();
      await expect.poll(() => asked.length).toBe(1);
      expect(asked).toEqual(["Discard unsaved changes to Desk?"]);
      expect(await page.getByLabel("Documentation").inputValue()).toBe("unsaved words");

      await tab.getByRole("button", { name: "Close tab" }).click();
      await tab.waitFor({ state: "detached" });
      expect(host.sqlite("SELECT description FROM collections WHERE id = 'Desk'")).toEqual([{ description: "" }]);
    } finally {
      await page.close();
    }
  });
});

describe("renaming in the tree", () => {
  let page: Page;
  beforeAll(async () => {
    page = await openBootedPage(browser.context, host);
  });
  afterAll(async () => {
    await page?.close();
  });

  const heading = () => page.locator("[data-settings-title]");

  async function renameInTree(row: ReturnType<typeof folderName>, name: string) {
    await row.dblclick();
    const field = page.getByRole("textbox", { name: "Name" });
    await field.fill(name);
    await field.press("Enter");
  }

  const kinds = [
    { kind: "collection", old: "Shop", renamed: "Store", row: folderName, settings: true },
    { kind: "folder", old: "Orders", renamed: "Purchases", row: folderName, settings: true },
    { kind: "request", old: "list orders", renamed: "list purchases", row: requestButton, settings: false },
  ];
  it.each(kinds)("retitles the open tab of a renamed $kind", async ({ old, renamed, row, settings }) => {
    await row(page, old).click();
    const tab = tabNamed(page, old);
    await tab.waitFor();
    if (settings) await expect.poll(() => heading().innerText()).toBe(old);

    await renameInTree(row(page, old), renamed);
    await row(page, renamed).waitFor();
    await tabNamed(page, renamed).waitFor();
    expect(await tabTitles(page)).not.toContain(old);
    if (settings) {
      expect(await tabNamed(page, renamed).innerText()).toMatch(/^SET/);
      await expect.poll(() => heading().innerText()).toBe(renamed);
    }
  });
});
