import { mkdirSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// The scan dialog over a project folder picked in the host's folder dialog:
// its texts, the folder and the name it proposes, the review of the routes
// found, what closing keeps, and the import of the chosen routes.

let page: Page;
let project = "";

const dialog = () => page.getByRole("dialog");
const button = (name: string) => dialog().getByRole("button", { name, exact: true });

async function openScanDialog() {
  await page.getByTestId("sidebar").getByRole("button", { name: "Add", exact: true }).click();
  await page.getByRole("menuitem", { name: "Scan backend project" }).click();
  await dialog().getByRole("heading", { name: "Scan Backend Project" }).waitFor();
}

async function browseTo(folder: string) {
  await host.queueDialogAnswers([folder]);
  await button("Browse").click();
  await expect.poll(() => dialog().getByLabel("Project folder").inputValue()).toBe(folder);
}

beforeAll(async () => {
  await startBrowserAndHost();
  project = join(host.home, "work", "shop-api");
  mkdirSync(join(project, "src", "routes"), { recursive: true });
  writeFileSync(join(project, "package.json"), JSON.stringify({ dependencies: { express: "4" } }));
  writeFileSync(
    join(project, "src", "app.js"),
    "const express = require('express');\nconst app = express();\nconst users = require('./routes/users');\napp.use('/api', users);\napp.get('/health', (req, res) => res.send('ok'));\n",
  );
  writeFileSync(
    join(project, "src", "routes", "users.js"),
    "const router = require('express').Router();\nrouter.get('/users', (req, res) => res.json([]));\nrouter.post('/users', (req, res) => { const { email } = req.body; res.json({ email }); });\nmodule.exports = router;\n",
  );
  // Read through the host's batched read: a bundle over the size limit, a linked folder and a linked file leading
  // out of the project are left out, a file that is not UTF-8 is still read.
  writeFileSync(join(project, "src", "bundle.js"), `app.get('/bundled', h);\n${" ".repeat(1_500_000)}`);
  mkdirSync(join(host.home, "work", "elsewhere"), { recursive: true });
  writeFileSync(join(host.home, "work", "elsewhere", "secret.js"), "const app = require('express')();\napp.get('/secret', h);\n");
  writeFileSync(join(host.home, "work", "elsewhere", "outside.js"), "const app = require('express')();\napp.get('/from-outside-the-tree', h);\n");
  symlinkSync(join(host.home, "work", "elsewhere"), join(project, "src", "linked"));
  symlinkSync(join(host.home, "work", "elsewhere", "outside.js"), join(project, "src", "alias.js"));
  writeFileSync(join(project, "src", "latin1.js"), Buffer.concat([Buffer.from("// caf"), Buffer.from([0xe9]), Buffer.from("\n")]));
  page = await openBootedPage(browser.context, host);
});

afterAll(async () => {
  await stopBrowserAndHost();
});

describe("scanning a project folder", () => {
  it("proposes the folder's name, reviews the routes, and keeps the typed fields but not the folder over closing", async () => {
    await openScanDialog();
    expect(await dialog().getByLabel("Project folder").getAttribute("placeholder")).toBe("No folder selected");
    expect(await dialog().getByLabel("Collection name").inputValue()).toBe("Scanned API");
    expect(await dialog().getByLabel("Base URL").inputValue()).toBe("http://localhost:3000");
    expect(await button("Scan project").isDisabled()).toBe(true);

    await browseTo(project);
    expect(await dialog().getByLabel("Collection name").inputValue()).toBe("shop-api API");
    await button("Scan project").click();
    await dialog().getByText("3 of 3 selected").waitFor();
    const badges = await dialog().locator("[data-scan-badges]").innerText();
    for (const part of ["Language: node", "Framework: express", "3 routes"]) expect(badges).toContain(part);
    expect(await dialog().innerText()).toContain(`Skipped large file (1500024 bytes): ${join(project, "src", "bundle.js")}`);
    expect(badges).toMatch(/\d+ms/);
    expect(await dialog().locator("[data-scan-endpoint]").allInnerTexts()).toHaveLength(3);
    for (const outside of ["/from-outside-the-tree", "/secret", "/bundled"]) expect(await dialog().innerText()).not.toContain(outside);

    await button("Deselect all").click();
    await dialog().getByText("0 of 3 selected").waitFor();
    expect(await button("Import 0 routes").isDisabled()).toBe(true);
    await dialog().locator('[data-scan-endpoint="POST /api/users"]').click();
    await dialog().getByText("1 of 3 selected").waitFor();
    expect(await button("Import 1 route").isDisabled()).toBe(false);
    await button("Select all").click();
    await dialog().getByText("3 of 3 selected").waitFor();

    await button("Cancel").click();
    await dialog().waitFor({ state: "detached" });
    await openScanDialog();
    expect(await dialog().getByLabel("Project folder").inputValue()).toBe("");
    expect(await dialog().getByLabel("Collection name").inputValue()).toBe("shop-api API");
    expect(await button("Scan project").isDisabled()).toBe(true);
    await page.keyboard.press("Escape");
    await dialog().waitFor({ state: "detached" });
  });

  it("imports the chosen routes as a collection with a folder per group, and closes once the tree shows it", async () => {
    await openScanDialog();
    await browseTo(project);
    await dialog().getByLabel("Collection name").fill("Shop");
    await button("Scan project").click();
    await dialog().getByText("3 of 3 selected").waitFor();
    await dialog().locator('[data-scan-endpoint="GET /health"]').click();
    const groups = await dialog().locator("[data-scan-endpoints] section", { has: page.locator('[data-scan-endpoint$="/api/users"]') }).locator("h3").allInnerTexts();
    await button("Import 2 routes").click();
    await dialog().waitFor({ state: "detached" });
    await page.locator("[data-folder-name]", { hasText: /^Shop$/ }).first().waitFor();

    const [root] = host.sqlite("SELECT id FROM collections WHERE parent_id IS NULL AND name = 'Shop'");
    const rows = host.sqlite(
      `SELECT c.name AS folder, r.method, r.url, r.auth_json FROM requests r JOIN collections c ON c.id = r.collection_id WHERE c.parent_id = '${root.id}' ORDER BY r.method`,
    );
    expect(rows.map((row) => `${row.folder}: ${row.method} ${row.url}`)).toEqual([
      `${groups[0]}: GET http://localhost:3000/api/users`,
      `${groups[0]}: POST http://localhost:3000/api/users`,
    ]);
    expect(JSON.parse(String(rows[0].auth_json))).toEqual({ type: "none" });
    // The new collection shows with every folder closed.
    expect(await page.locator("[data-request-row]").count()).toBe(0);
  });
});
