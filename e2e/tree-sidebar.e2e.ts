import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { openBootedPage } from "./support/page.mjs";
import { folderRow, requestRow } from "./support/rows.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// The collections view of the sidebar, driven in chromium against
// `korvane --serve`; what it stored is read back with sqlite3.

let page: Page;

const DRAG_HINT = "Drop on a folder name to move inside · on a row edge to reorder · empty space for root";

const rows = (sql: string) => () => host.sqlite(sql);

const openPage = () => openBootedPage(browser.context, host);

const treeRow = (type: "folder" | "request", id: string) => page.locator(`[data-tree-row="${type}:${id}"]`);
const folderName = (name: string) => page.locator("[data-folder-name]", { hasText: new RegExp(`^${name}$`) });
const requestButton = (name: string) => page.locator("[data-request-row]", { hasText: name });
const treeRowIds = () => page.locator("[data-tree-row]").evaluateAll((found) => found.map((row) => row.getAttribute("data-tree-row")));

async function center(locator: Locator) {
  const box = await locator.boundingBox();
  if (!box) throw new Error(`no box for ${locator}`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Presses a row's grip, drags past the activation distance, then releases over `target`. */
async function dragRow(row: Locator, target: Locator) {
  await row.hover();
  const grip = await center(row.getByRole("button", { name: "Drag to move" }));
  await page.mouse.move(grip.x, grip.y);
  await page.mouse.down();
  try {
    await page.mouse.move(grip.x + 4, grip.y + 12, { steps: 4 });
    await page.getByText(DRAG_HINT).waitFor();
    const to = await center(target);
    await page.mouse.move(to.x, to.y, { steps: 8 });
  } finally {
    await page.mouse.up();
  }
  await page.getByText(DRAG_HINT).waitFor({ state: "detached" });
}

/**
 * Opens a folder; waits for its row first, since a subfolder renders only after
 * its parent opens. The drag kit swallows clicks for a moment after a drop, so
 * a click that changed nothing is made again.
 */
async function expand(id: string) {
  const row = treeRow("folder", id);
  await row.waitFor();
  const collapse = row.getByRole("button", { name: "Collapse folder" });
  for (let attempt = 0; attempt < 5 && !(await collapse.count()); attempt++) {
    await row.getByRole("button", { name: "Expand folder" }).click();
    await collapse.waitFor({ timeout: 2_000 }).catch(() => {});
  }
  await collapse.waitFor();
}

beforeAll(async () => {
  await startBrowserAndHost();
  // A first visit creates the database.
  await (await openPage()).close();
  host.sqlite(
    [
      folderRow("Users", null, 1000),
      folderRow("Admin", "Users", 1000),
      folderRow("Shop", null, 2000),
      folderRow("Parent", null, 3000),
      folderRow("Child", "Parent", 1000),
      folderRow("Preset", null, 4000),
      folderRow("PresetChild", "Preset", 1000),
      `UPDATE collections SET presets_json = '{"defaultMethod":"POST","baseUrl":"http://127.0.0.1:9/api"}', auth_type = 'bearer', auth_json = '{"type":"bearer","bearer":{"token":"t"}}' WHERE id = 'Preset';`,
      requestRow("list-admins", "Admin", { name: "list admins", url: "http://127.0.0.1:9/admins" }),
      requestRow("create-user", "Shop", { name: "create user", method: "POST", url: "http://127.0.0.1:9/users" }),
      requestRow("create-order", "Shop", { name: "create order", method: "POST", url: "http://127.0.0.1:9/orders", sortOrder: 2000 }),
      requestRow("get-users", "Shop", { name: "get users", url: "http://127.0.0.1:9/users", sortOrder: 3000 }),
      requestRow("child-request", "Child", { name: "child request", url: "http://127.0.0.1:9/child" }),
    ].join("\n"),
  );
  page = await openPage();
  await folderName("Users").waitFor();
});

afterAll(async () => {
  await stopBrowserAndHost();
});

describe("searching the requests", () => {
  const listed = () => page.locator("[data-request-search-item]").allInnerTexts();
  const search = () => page.getByPlaceholder("Search… or method:QUERY");

  it("lists POST requests matching the text and every request whose folder path matches", async () => {
    await page.getByRole("button", { name: "Search requests" }).click();
    await search().fill("method:post users");
    await expect.poll(listed).toHaveLength(2);
    const texts = await listed();
    expect(texts.some((text) => text.includes("create user"))).toBe(true);
    expect(texts.some((text) => text.includes("list admins") && text.includes("Users / Admin"))).toBe(true);
  });

  it("shows the tree again for a text of only spaces, and says so when nothing matches", async () => {
    await search().fill("   ");
    await folderName("Users").waitFor();
    expect(await page.locator("[data-request-search-item]").count()).toBe(0);
    await search().fill("no such thing");
    await page.getByText("No requests match.").waitFor();
    await search().fill("");
    await page.getByRole("button", { name: "Search requests" }).click();
    await folderName("Users").waitFor();
  });
});

describe("dragging in the tree", () => {
  it("leaves a folder dropped on its own child's name in place and opens the child", async () => {
    await expand("Parent");
    await dragRow(treeRow("folder", "Parent"), folderName("Child"));
    await requestButton("child request").waitFor();
    expect(host.sqlite("SELECT parent_id FROM collections WHERE id IN ('Parent', 'Child') ORDER BY id")).toEqual([{ parent_id: "Parent" }, { parent_id: null }]);
  });

  it("puts a request dropped on another folder's request just before it and renumbers the siblings", async () => {
    await expand("Users");
    await expand("Admin");
    await expand("Shop");
    await dragRow(treeRow("request", "create-order"), treeRow("request", "list-admins"));
    await expect
      .poll(rows("SELECT id, collection_id, sort_order FROM requests WHERE collection_id IN ('Admin', 'Shop') ORDER BY collection_id, sort_order"))
      .toEqual([
        { id: "create-order", collection_id: "Admin", sort_order: 1000 },
        { id: "list-admins", collection_id: "Admin", sort_order: 2000 },
        { id: "create-user", collection_id: "Shop", sort_order: 1000 },
        { id: "get-users", collection_id: "Shop", sort_order: 3000 },
      ]);
    const order = await treeRowIds();
    expect(order.indexOf("request:create-order")).toBe(order.indexOf("request:list-admins") - 1);
  });
});

describe("creating, renaming and deleting", () => {
  const folderId = (name: string) => String(host.sqlite(`SELECT id FROM collections WHERE name = '${name}'`)[0]?.id ?? "");

  it("creates a collection named New Collection when the name is left empty, and one with a typed name", async () => {
    await page.getByTitle("Add", { exact: true }).click();
    await page.getByRole("menuitem", { name: "Create collection" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Create" }).click();
    await expect.poll(rows("SELECT parent_id FROM collections WHERE name = 'New Collection'")).toEqual([{ parent_id: null }]);

    await page.getByRole("button", { name: "More", exact: true }).click();
    await page.getByRole("menuitem", { name: "New collection" }).click();
    await page.getByPlaceholder("Collection name").fill("  Billing ");
    await page.getByPlaceholder("Collection name").press("Enter");
    await expect.poll(rows("SELECT parent_id FROM collections WHERE name = 'Billing'")).toEqual([{ parent_id: null }]);
    await folderName("Billing").waitFor();
  });

  it("adds a folder and a request through a folder's menu", async () => {
    await folderName("Billing").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Add folder" }).click();
    await expect.poll(rows("SELECT parent_id FROM collections WHERE name = 'New Folder'")).toEqual([{ parent_id: folderId("Billing") }]);

    await folderName("Billing").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Add request" }).click();
    await expect.poll(rows("SELECT collection_id, method FROM requests WHERE name = 'New Request'")).toEqual([{ collection_id: folderId("Billing"), method: "GET" }]);
    await requestButton("New Request").waitFor();
  });

  it("renames a folder by double click and a request through its menu; Escape keeps the old name", async () => {
    await folderName("New Folder").dblclick();
    await page.getByRole("textbox", { name: "Name" }).fill("Invoices");
    await page.getByRole("textbox", { name: "Name" }).press("Enter");
    await expect.poll(rows("SELECT count(*) AS n FROM collections WHERE name = 'Invoices'")).toEqual([{ n: 1 }]);

    await requestButton("New Request").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Rename" }).click();
    const field = page.getByRole("textbox", { name: "Name" });
    await expect.poll(() => field.evaluate((element) => element === document.activeElement)).toBe(true);
    await field.fill("Pay invoice");
    await field.press("Enter");
    await expect.poll(rows("SELECT count(*) AS n FROM requests WHERE name = 'Pay invoice'")).toEqual([{ n: 1 }]);

    await folderName("Invoices").dblclick();
    await page.getByRole("textbox", { name: "Name" }).fill("Discarded");
    await page.getByRole("textbox", { name: "Name" }).press("Escape");
    await folderName("Invoices").waitFor();
    expect(host.sqlite("SELECT count(*) AS n FROM collections WHERE name = 'Discarded'")).toEqual([{ n: 0 }]);
  });

  it("deletes a request and a collection with everything in it", async () => {
    await requestButton("Pay invoice").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Delete" }).click();
    await expect.poll(rows("SELECT count(*) AS n FROM requests WHERE name = 'Pay invoice'")).toEqual([{ n: 0 }]);

    await folderName("Billing").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Delete" }).click();
    await expect.poll(rows("SELECT count(*) AS n FROM collections WHERE name IN ('Billing', 'Invoices')")).toEqual([{ n: 0 }]);
    await folderName("Billing").waitFor({ state: "detached" });
  });
});

describe("a request created below folder presets", () => {
  it("gives a request created below a folder with presets its method, base URL and an inherited auth", async () => {
    await expand("Preset");
    await folderName("PresetChild").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Add request" }).click();
    await expect
      .poll(rows("SELECT method, url, auth_type FROM requests WHERE collection_id = 'PresetChild'"))
      .toEqual([{ method: "POST", url: "http://127.0.0.1:9/api", auth_type: "inherit" }]);
  });
});
