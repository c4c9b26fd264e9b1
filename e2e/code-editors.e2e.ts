import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { listenOnLoopback } from "./support/loopback.mjs";
import { openBootedPage } from "./support/page.mjs";
import { folderRow } from "./support/rows.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// Every kind of code editor the page draws, opened one after another in one
// page: an editor made after another one's language support has loaded is
// where a missing editor service shows. Any uncaught page error fails the test
// (e2e/support/page-errors.setup.ts).

let server: Server;
let origin = "";

const GRAPHQL_ANSWER = JSON.stringify({ data: { user: { id: "7", name: "Ada" } }, errors: [{ message: "partial" }], extensions: { cost: 1 } });

beforeAll(async () => {
  await startBrowserAndHost();
  server = createServer((request, response) => {
    request.resume();
    request.on("end", () => response.writeHead(200, { "content-type": "application/json" }).end(GRAPHQL_ANSWER));
  });
  origin = await listenOnLoopback(server);
  // A first visit creates the database the folder goes into.
  await (await openBootedPage(browser.context, host)).close();
  host.sqlite(folderRow("Shop", null, 1000));
});

afterAll(async () => {
  await stopBrowserAndHost();
  await new Promise((resolve) => server?.close(resolve));
});

/** Waits until the editor inside `where` has been created, and gives its text. */
async function editorText(where: Locator): Promise<string> {
  await where.locator(".monaco-editor .view-lines").first().waitFor();
  return (await where.locator(".view-lines").first().innerText()).replace(/\u00a0/g, " ");
}

describe("the code editors", () => {
  it("opens each kind of code editor in one page without a page error", async () => {
    const page: Page = await openBootedPage(browser.context, host);
    const editor = page.locator("[data-request-editor]");
    await editor.waitFor();
    const section = (name: string) => editor.getByRole("tab", { name: new RegExp(`^${name}\\*?$`) }).click();
    const bodyType = editor.getByLabel("Body type");

    await section("Body");
    for (const [type, language] of [
      ["json", "json"],
      ["xml", "xml"],
      ["raw", "plaintext"],
    ]) {
      await bodyType.selectOption(type);
      const code = editor.locator(`[data-code-editor="${language}"]`);
      await editorText(code);
      await code.click();
      await page.keyboard.type("x_y");
      await expect.poll(() => editorText(code)).toContain("x_y");
    }

    await section("Scripts");
    for (const name of ["Pre Request", "Post Response", "Tests"]) {
      await editor.getByRole("tab", { name: new RegExp(`^${name}\\*?$`) }).click();
      await editorText(editor.locator('[data-code-editor="javascript"]'));
    }

    await section("Body");
    await bodyType.selectOption("graphql");
    const graphql = editor.locator("[data-graphql-body]");
    await editorText(graphql.locator('[data-code-editor="graphql"]'));
    await graphql.getByRole("tab", { name: /^Variables/ }).click();
    await editorText(graphql.locator('[data-code-editor="json"]'));

    await editor.getByLabel("URL", { exact: true }).fill(`${origin}/graphql`);
    await editor.getByRole("button", { name: "Send", exact: true }).click();
    const views = page.getByRole("tablist", { name: "Response views" });
    await views.getByRole("tab", { name: "Pretty", exact: true }).click();
    await expect.poll(() => editorText(page.locator('[data-response-view] [data-code-view="json"]'))).toContain('"Ada"');
    await views.getByRole("tab", { name: "GraphQL", exact: true }).click();
    const parts = page.getByRole("tablist", { name: "GraphQL response parts" });
    for (const [part, text] of [
      ["Data", '"Ada"'],
      ["Errors", '"partial"'],
      ["Extensions", '"cost"'],
    ]) {
      await parts.getByRole("tab", { name: new RegExp(`^${part}`) }).click();
      await expect.poll(() => editorText(page.locator("[data-response-view]"))).toContain(text);
    }

    await editor.getByRole("button", { name: "Generate code" }).click();
    const dialog = page.getByRole("dialog");
    await expect.poll(() => editorText(dialog)).toContain("curl");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });

    await page.locator("[data-folder-name]", { hasText: /^Shop$/ }).click();
    const sections = page.getByRole("navigation", { name: "Settings sections" });
    await sections.getByRole("button", { name: "Script", exact: true }).click();
    for (const [button, label] of [
      ["Pre Request", "Pre-request script"],
      ["Post Response", "Post-response script"],
    ]) {
      await page.getByRole("button", { name: button, exact: true }).click();
      await editorText(page.locator('[data-code-editor="javascript"]').filter({ has: page.getByLabel(label) }));
    }
    await sections.getByRole("button", { name: "Tests", exact: true }).click();
    await editorText(page.locator('[data-code-editor="javascript"]').filter({ has: page.getByLabel("Tests script") }));
    await page.close();
  });
});
