import { mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import Ajv from "ajv";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// Collection files through the real dialogs: a Postman file picked in the
// host's open dialog, imported and stored; exports written where the save
// dialog says; a re-imported own export whose ids are all taken; a name
// clash skipped; a file too large to read refused with a notice.

const FIXTURES = join(process.cwd(), "ui/projects/exchange/fixtures");

let page: Page;
let folder = "";

const count = (sql: string) => Number(Object.values(host.sqlite(sql)[0] ?? { n: 0 })[0]);
const dialog = () => page.getByRole("dialog");
// A folder row's name carries the folder's id; the row is found by the name shown.
const folderNamed = (name: string) => page.locator("[data-folder-name]", { hasText: new RegExp(`^${name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`) }).first();

async function importThroughMenu(path: string) {
  await host.queueDialogAnswers([path]);
  await page.getByTestId("sidebar").getByRole("button", { name: "Add", exact: true }).click();
  await page.getByRole("menuitem", { name: "Import collection" }).click();
}

async function exportThroughTree(collection: string, format: "Korvane" | "Postman", path: string): Promise<string> {
  await folderNamed(collection).click({ button: "right" });
  await page.getByRole("menuitem", { name: "Export collection" }).click();
  await dialog().getByRole("button", { name: format, exact: true }).click();
  await host.queueDialogAnswers([path]);
  await dialog().getByRole("button", { name: "Export", exact: true }).click();
  await dialog().waitFor({ state: "detached" });
  return readFileSync(path, "utf8");
}

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "korvane-exchange-"));
  await startBrowserAndHost({ host: { home: folder } });
  page = await openBootedPage(browser.context, host);
});

afterAll(async () => {
  await stopBrowserAndHost();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

describe("collection files through the dialogs", () => {
  it("imports a Postman v2.1 file picked in the open dialog after showing its preview", async () => {
    const file = join(folder, "shop.postman.json");
    writeFileSync(file, readFileSync(join(FIXTURES, "postman-v2.1.json")));
    await importThroughMenu(file);
    await expect.poll(() => dialog().innerText()).toContain("Format: Postman · shop.postman.json");
    const text = await dialog().innerText();
    expect(text).toContain("Shop v2.1");
    expect(text).toContain("Warnings (1)");
    expect(text).toContain("/home/ann/b.png");
    await dialog().getByRole("button", { name: "Import", exact: true }).click();
    await dialog().waitFor({ state: "detached" });
    await folderNamed("Shop v2.1").waitFor();

    expect(count("SELECT count(*) AS n FROM collections WHERE parent_id IS NULL AND name = 'Shop v2.1'")).toBe(1);
    expect(count("SELECT count(*) AS n FROM collections WHERE parent_id IS NOT NULL")).toBe(2);
    expect(count("SELECT count(*) AS n FROM requests")).toBe(5);
    expect(host.sqlite("SELECT name, variables_json FROM environments")).toMatchObject([{ name: "Imported Variables" }]);
    const [pay] = host.sqlite("SELECT method, body_type, body_json, auth_json FROM requests WHERE name = 'Pay'");
    expect(pay).toMatchObject({ method: "PUT", body_type: "x-www-form-urlencoded", body_json: "card%20holder=Ann%20%26%20Bob" });
  });

  it("writes a Postman export that the v2.1 schema accepts, and an own export with its secrets blanked", async () => {
    const postman = JSON.parse(await exportThroughTree("Shop v2.1", "Postman", join(folder, "out.json")));
    const validate = new Ajv({ strict: false }).compile(JSON.parse(readFileSync(join(FIXTURES, "postman-schema/v2.1.0/collection.json"), "utf8")));
    expect(validate(postman), JSON.stringify(validate.errors)).toBe(true);
    expect(postman.info.name).toBe("Shop v2.1");

    const own = JSON.parse(await exportThroughTree("Shop v2.1", "Korvane", join(folder, "own.korvane.json")));
    expect([own.version, own.app, own.collection.name, own.collection.requests.length]).toEqual([1, "Korvane", "Shop v2.1", 5]);
    const pay = own.collection.requests.find((request: { name: string }) => request.name === "Pay");
    expect(pay.draft.auth).toEqual({ type: "basic", basic: { username: "ann", password: "" } });
  });

  it("re-imports an own export under another name with fresh ids, leaving the collection it came from alone", async () => {
    const exported = JSON.parse(readFileSync(join(folder, "own.korvane.json"), "utf8"));
    exported.collection.name = "Shop copy";
    const file = join(folder, "renamed.korvane.json");
    writeFileSync(file, JSON.stringify(exported));
    const before = host.sqlite("SELECT id, name, collection_id, updated_at FROM requests ORDER BY id");

    await importThroughMenu(file);
    await expect.poll(() => dialog().innerText()).toContain("Format: Korvane");
    await dialog().getByRole("button", { name: "Import", exact: true }).click();
    await dialog().waitFor({ state: "detached" });

    expect(count("SELECT count(*) AS n FROM requests")).toBe(10);
    expect(host.sqlite(`SELECT id, name, collection_id, updated_at FROM requests WHERE id IN (${before.map((row) => `'${row.id}'`).join(",")}) ORDER BY id`)).toEqual(before);
    const [copy] = host.sqlite("SELECT id FROM collections WHERE parent_id IS NULL AND name = 'Shop copy'");
    expect(copy.id).not.toBe(exported.collection.id);
    expect(count(`SELECT count(*) AS n FROM requests r JOIN collections c ON r.collection_id = c.id WHERE c.id = '${copy.id}' OR c.parent_id = '${copy.id}' OR c.parent_id IN (SELECT id FROM collections WHERE parent_id = '${copy.id}')`)).toBe(5);
  });

  it("skips a file whose collection name is taken when Skip is chosen", async () => {
    await importThroughMenu(join(folder, "shop.postman.json"));
    await expect.poll(() => dialog().innerText()).toContain('A collection named "Shop v2.1" already exists');
    await dialog().getByRole("button", { name: "Skip", exact: true }).click();
    await dialog().getByRole("button", { name: "Import", exact: true }).click();
    await dialog().waitFor({ state: "detached" });
    expect(count("SELECT count(*) AS n FROM requests")).toBe(10);
    expect(count("SELECT count(*) AS n FROM collections WHERE parent_id IS NULL")).toBe(2);
  });

  it("refuses a 60 MB file with a notice in the tree and stores nothing", async () => {
    const file = join(folder, "huge.json");
    writeFileSync(file, "");
    truncateSync(file, 60 * 1024 * 1024);
    await importThroughMenu(file);
    await expect.poll(() => page.getByRole("alert").innerText()).toContain('"huge.json" is too large to import (more than 50 MB).');
    expect(await dialog().count()).toBe(0);
    expect(count("SELECT count(*) AS n FROM requests")).toBe(10);
  });
});
