import { describe, expect, it } from "vitest";
import type { Dialog, Page } from "playwright-core";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, useBrowserAndHost } from "./support/browser-and-host";

// The environment and cookie managers, driven in chromium against `korvane --serve`;
// what they stored is read back from korvane.db with sqlite3.

useBrowserAndHost();

const openPage = () => openBootedPage(browser.context, host);

/** Answers the next window.confirm and gives the question it asked. */
function answerConfirm(page: Page, accept: boolean): Promise<string> {
  return new Promise((resolve) => {
    page.once("dialog", (dialog: Dialog) => {
      resolve(dialog.message());
      void (accept ? dialog.accept() : dialog.dismiss());
    });
  });
}

/** Polls a query until it gives what is expected; the page writes without telling anyone. */
async function eventually<T>(read: () => T, expected: T): Promise<void> {
  await expect.poll(read, { timeout: 10_000 }).toEqual(expected);
}

const environmentNames = () => host.sqlite("SELECT name FROM environments ORDER BY sort_order, created_at").map((row) => row.name);

describe("the environment manager", () => {
  it("names new environments in turn, guards unsaved changes on close and deletes only on consent", async () => {
    const page = await openPage();
    await page.getByRole("navigation", { name: "Activity bar" }).getByRole("button", { name: "Environments" }).click();
    const dialog = page.getByRole("dialog", { name: "Manage Environments" });
    await dialog.waitFor();

    const newButton = dialog.getByRole("button", { name: "New", exact: true });
    await newButton.click();
    await dialog.getByRole("heading", { name: "New Environment", exact: true }).waitFor();
    await newButton.click();
    await dialog.getByRole("heading", { name: "New Environment 2" }).waitFor();
    await newButton.click();
    await dialog.getByRole("heading", { name: "New Environment 3" }).waitFor();
    await eventually(environmentNames, ["New Environment", "New Environment 2", "New Environment 3"]);

    // An unsaved edit: closing asks, declining keeps the dialog and the edit.
    await dialog.getByRole("button", { name: "Add variable" }).click();
    await dialog.getByPlaceholder("variable_name").fill("host");
    await dialog.getByPlaceholder("value", { exact: true }).fill("127.0.0.1");
    await dialog.getByText("Unsaved changes").waitFor();
    let asked = answerConfirm(page, false);
    await page.keyboard.press("Escape");
    expect(await asked).toBe("You have unsaved environment changes. Discard them?");
    await expect.poll(() => dialog.getByPlaceholder("value", { exact: true }).inputValue()).toBe("127.0.0.1");

    asked = answerConfirm(page, true);
    await dialog.getByRole("button", { name: "Close" }).click();
    await asked;
    await dialog.waitFor({ state: "detached" });
    expect(host.sqlite("SELECT variables_json FROM environments WHERE name = 'New Environment 3'")).toEqual([{ variables_json: "[]" }]);

    // Reopened, the discarded edit is gone; a saved one reaches the table.
    await page.getByRole("navigation", { name: "Activity bar" }).getByRole("button", { name: "Environments" }).click();
    await dialog.locator('[data-environment-row="New Environment 3"] button').first().click();
    await dialog.getByText("No variables yet.", { exact: false }).waitFor();
    await dialog.getByRole("button", { name: "Add variable" }).click();
    await dialog.getByPlaceholder("variable_name").fill("host");
    await dialog.getByPlaceholder("value", { exact: true }).fill("127.0.0.1");
    await dialog.getByRole("button", { name: "Save changes" }).click();
    await dialog.getByText("Unsaved changes").waitFor({ state: "detached" });
    const saved = host.sqlite("SELECT variables_json FROM environments WHERE name = 'New Environment 3'");
    expect(JSON.parse(String(saved[0].variables_json))).toEqual([expect.objectContaining({ key: "host", value: "127.0.0.1", enabled: true })]);

    // Delete, answered both ways.
    const row = dialog.locator('[data-environment-row="New Environment 2"]');
    await row.hover();
    asked = answerConfirm(page, false);
    await row.getByRole("button", { name: "Delete" }).click();
    expect(await asked).toBe('Delete "New Environment 2"? This cannot be undone.');
    expect(environmentNames()).toEqual(["New Environment", "New Environment 2", "New Environment 3"]);
    asked = answerConfirm(page, true);
    await row.getByRole("button", { name: "Delete" }).click();
    await asked;
    await eventually(environmentNames, ["New Environment", "New Environment 3"]);
    await row.waitFor({ state: "detached" });
    await page.close();
  });
});

const cookieRows = () =>
  host.sqlite("SELECT domain, name, value, path FROM cookies WHERE workspace_id = 'default-workspace' ORDER BY domain, name").map((row) => ({ ...row }));

describe("the cookie manager", () => {
  it("adds, edits and deletes cookies, shows the form's errors and keeps the form open on a clash", async () => {
    // A first visit creates the database; a cookie with an expiry that reads as no date is put in by hand.
    await (await openPage()).close();
    host.sqlite(
      "INSERT INTO cookies (id, domain, name, value, path, expires, secure, http_only, same_site, created_at, updated_at, workspace_id) " +
        "VALUES ('c-odd', 'odd.test', 'odd', '', '/', 'not a date', 0, 0, NULL, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', 'default-workspace')",
    );
    const page = await openPage();
    await page.getByTitle("Manage cookies").click();
    const manager = page.getByRole("dialog", { name: "Cookies" });
    await manager.waitFor();
    const odd = manager.locator('[data-cookie-row="odd"]');
    await expect.poll(() => odd.textContent()).toContain("Session");
    expect(await odd.textContent()).toContain("—");

    // The form's own checks.
    await manager.getByRole("button", { name: "Add Cookie", exact: true }).click();
    const form = page.getByRole("dialog", { name: "Add Cookie" });
    await form.waitFor();
    await form.getByRole("button", { name: "Add", exact: true }).click();
    await expect.poll(() => form.getByRole("alert").textContent()).toBe("Domain is required");
    await form.getByLabel("Domain").fill("api.test");
    await form.getByRole("button", { name: "Add", exact: true }).click();
    await expect.poll(() => form.getByRole("alert").textContent()).toBe("Name is required");
    await form.getByLabel("Name").fill("alpha");
    await form.getByLabel("Value").fill("1");
    await form.getByRole("button", { name: "Add", exact: true }).click();
    await form.waitFor({ state: "detached" });

    // A second one, added from the domain's own button.
    await manager.getByRole("button", { name: "Add cookie for api.test" }).click();
    expect(await form.getByLabel("Domain").inputValue()).toBe("api.test");
    await form.getByLabel("Name").fill("beta");
    await form.getByLabel("Value").fill("2");
    await form.getByRole("button", { name: "Add", exact: true }).click();
    await form.waitFor({ state: "detached" });
    await eventually(cookieRows, [
      { domain: "api.test", name: "alpha", value: "1", path: "/" },
      { domain: "api.test", name: "beta", value: "2", path: "/" },
      { domain: "odd.test", name: "odd", value: "", path: "/" },
    ]);
    expect(await manager.locator('[data-cookie-domain="api.test"]').textContent()).toContain("(2 cookies)");

    // Renaming beta to alpha clashes on (domain, name, path): the database's message, the form kept.
    await manager.getByRole("button", { name: "Edit beta" }).click();
    const edit = page.getByRole("dialog", { name: "Edit Cookie" });
    await edit.getByLabel("Name").fill("alpha");
    await edit.getByRole("button", { name: "Save", exact: true }).click();
    await expect.poll(() => edit.getByRole("alert").textContent()).toMatch(/UNIQUE constraint failed/);
    expect(await edit.getByLabel("Name").inputValue()).toBe("alpha");
    await edit.getByLabel("Value").fill("22");
    await edit.getByLabel("Name").fill("gamma");
    await edit.getByRole("button", { name: "Save", exact: true }).click();
    await edit.waitFor({ state: "detached" });
    await eventually(cookieRows, [
      { domain: "api.test", name: "alpha", value: "1", path: "/" },
      { domain: "api.test", name: "gamma", value: "22", path: "/" },
      { domain: "odd.test", name: "odd", value: "", path: "/" },
    ]);

    // Delete, answered both ways, then a whole domain.
    let asked = answerConfirm(page, false);
    await manager.getByRole("button", { name: "Delete alpha" }).click();
    expect(await asked).toBe('Delete cookie "alpha"?');
    expect(cookieRows()).toHaveLength(3);
    asked = answerConfirm(page, true);
    await manager.getByRole("button", { name: "Delete alpha" }).click();
    await asked;
    await eventually(() => cookieRows().map((row) => row.name), ["gamma", "odd"]);
    asked = answerConfirm(page, true);
    await manager.getByRole("button", { name: "Delete all cookies for odd.test" }).click();
    expect(await asked).toBe("Delete all 1 cookie(s) for odd.test?");
    await eventually(() => cookieRows().map((row) => row.name), ["gamma"]);
    await page.close();
  });
});
