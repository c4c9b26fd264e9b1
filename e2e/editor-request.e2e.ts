import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { listenOnLoopback } from "./support/loopback.mjs";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// The request editor in chromium against `korvane --serve`: the first tab's
// draft is edited through the page's own controls.

let server: Server;
let origin = "";
const received: Array<{ method: string; url: string; body: string }> = [];

beforeAll(async () => {
  await startBrowserAndHost();
  server = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      received.push({ method: request.method ?? "", url: request.url ?? "", body });
      response.writeHead(200, { "content-type": "application/json" }).end('{"ok":true}');
    });
  });
  origin = await listenOnLoopback(server);
  await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(host.url).origin });
});

afterAll(async () => {
  await stopBrowserAndHost();
  await new Promise((resolve) => server?.close(resolve));
});

async function openPage(): Promise<Page> {
  const page = await openBootedPage(browser.context, host);
  await page.locator("[data-request-editor]").waitFor();
  return page;
}

const editor = (page: Page) => page.locator("[data-request-editor]");
const section = (page: Page, name: string) => editor(page).getByRole("tab", { name, exact: true }).click();

describe("the request editor in the page", () => {
  it("keeps the URL and the parameter rows in step both ways", async () => {
    const page = await openPage();
    const url = editor(page).getByLabel("URL", { exact: true });
    await url.fill("http://127.0.0.1:9/items?a=1&b");
    const keys = editor(page).getByLabel("Parameter", { exact: true });
    const values = editor(page).getByLabel("Value", { exact: true });
    await expect.poll(() => keys.count()).toBe(2);
    expect(await keys.nth(0).inputValue()).toBe("a");
    expect(await values.nth(0).inputValue()).toBe("1");
    expect(await keys.nth(1).inputValue()).toBe("b");
    expect(await values.nth(1).inputValue()).toBe("");

    await values.nth(0).fill("x y");
    await expect.poll(() => url.inputValue()).toBe("http://127.0.0.1:9/items?a=x%20y&b=");
    await page.close();
  });

  it("switches a GET to POST for GraphQL, adds one field for Form Data and offers Binary File disabled", async () => {
    const page = await openPage();
    await section(page, "Body");
    const bodyType = editor(page).getByLabel("Body type");
    expect(await bodyType.locator('option[value="binary"]').isDisabled()).toBe(true);
    await bodyType.selectOption("graphql");
    await expect.poll(() => editor(page).getByLabel("Method").inputValue()).toBe("POST");
    await bodyType.selectOption("form-data");
    await expect.poll(() => editor(page).getByLabel("Field name").count()).toBe(1);
    await page.close();
  });

  it("saves with Ctrl+S in the body, keeps the tab saved when Beautify meets invalid JSON and formats valid JSON", async () => {
    const page = await openPage();
    await section(page, "Body");
    await editor(page).getByLabel("Body type").selectOption("json");
    const body = editor(page).locator("[data-code-editor=json]");
    const unsavedMark = page.getByTitle("Unsaved changes");
    await body.waitFor();
    await body.click();
    await page.keyboard.type('{"a":1,');
    await expect.poll(() => unsavedMark.count()).toBe(1);
    await page.keyboard.press("Control+S");
    await expect.poll(() => unsavedMark.count()).toBe(0);

    await editor(page).getByRole("button", { name: /Beautify/ }).click();
    expect(await body.locator(".view-lines").innerText()).toContain('{"a":1,');
    expect(await unsavedMark.count()).toBe(0);

    await body.click();
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Delete");
    await page.keyboard.type('{"a":[1]}');
    await editor(page).getByRole("button", { name: /Beautify/ }).click();
    await expect.poll(async () => (await body.locator(".view-lines").innerText()).replace(/\u00a0/g, " ")).toMatch(/\{\s*\n\s+"a": \[/);
    await page.close();
  });

  it("drops the old type's values when the authentication type changes and masks the token", async () => {
    const page = await openPage();
    await section(page, "Authorization");
    const type = editor(page).getByLabel("Type", { exact: true });
    await type.selectOption("basic");
    await editor(page).getByLabel("Username").fill("ann");
    await type.selectOption("bearer");
    const token = editor(page).getByLabel("Token", { exact: true });
    expect(await token.getAttribute("type")).toBe("password");
    await token.fill("secret");
    await type.selectOption("basic");
    expect(await editor(page).getByLabel("Username").inputValue()).toBe("");
    await page.close();
  });

  it("shows a file picked through the host dialog in the form", async () => {
    const page = await openPage();
    await section(page, "Body");
    await editor(page).getByLabel("Body type").selectOption("form-data");
    await editor(page).getByLabel("Field type").selectOption("file");
    await host.queueDialogAnswers([["/tmp/korvane-upload/report.pdf", "/tmp/korvane-upload/photo.png"]]);
    await editor(page).getByRole("button", { name: "Select Files" }).click();
    const list = editor(page).locator("[data-file-list]");
    await expect.poll(() => list.innerText()).toContain("report.pdf");
    expect(await list.locator('[title="/tmp/korvane-upload/photo.png"]').innerText()).toBe("photo.png");

    // A cancelled dialog changes nothing; a file already listed is not listed twice.
    await host.queueDialogAnswers([null, ["/tmp/korvane-upload/photo.png", "/tmp/korvane-upload/notes.txt"]]);
    await editor(page).getByRole("button", { name: "Add Files" }).click();
    await editor(page).getByRole("button", { name: "Add Files" }).click();
    await expect.poll(() => list.innerText()).toContain("notes.txt");
    expect(await list.locator("li").allInnerTexts()).toEqual(["report.pdf", "photo.png", "notes.txt"]);
    await page.close();
  });

  it("opens the snippet dialog with Shell and cURL, stores its choice and copies the code", async () => {
    const page = await openPage();
    await editor(page).getByLabel("URL", { exact: true }).fill("http://127.0.0.1:9/snippet");
    await editor(page).getByRole("button", { name: "Generate code" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.waitFor();
    expect(await dialog.getByLabel("Language").innerText()).toContain("Shell");
    expect(await dialog.getByRole("group", { name: "Client library" }).innerText()).toContain("cURL");
    await dialog.getByLabel("Interpolate Variables").waitFor();
    await expect.poll(() => page.evaluate(() => localStorage.getItem("korvane.codegen.prefs"))).toContain("curl");

    await dialog.getByRole("button", { name: "Copy code" }).click();
    await dialog.getByRole("button", { name: "Copied" }).waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toContain("http://127.0.0.1:9/snippet");
    await page.close();
  });

  it("sends with the Send button and with Ctrl+Enter", async () => {
    const page = await openPage();
    const url = editor(page).getByLabel("URL", { exact: true });
    await url.fill(`${origin}/first?q=1`);
    await editor(page).getByRole("button", { name: "Send", exact: true }).click();
    await expect.poll(() => received.map((entry) => entry.url)).toContain("/first?q=1");
    // A send still under way takes no second one; the answer's status ends it.
    await page.locator("[data-status-line] [data-status]", { hasText: "200" }).waitFor();

    await url.fill(`${origin}/second`);
    await url.press("Control+Enter");
    await expect.poll(() => received.map((entry) => entry.url)).toContain("/second");
    await page.close();
  });

  it("sends with Ctrl+Enter from the code editors too, without a line break in them", async () => {
    const page = await openPage();
    const unsavedMark = page.getByTitle("Unsaved changes");
    await editor(page).getByLabel("URL", { exact: true }).fill(`${origin}/from-editors`);
    await section(page, "Body");
    const bodyType = editor(page).getByLabel("Body type");
    const cases: [string, string, string, string][] = [
      ["json", "[data-code-editor=json]", '{"a":1}', '{"a":1}'],
      ["graphql", "[data-graphql-body] [data-code-editor=graphql]", "{ hello }", '"query": "{ hello }"'],
    ];
    for (const [type, code, typed, sent] of cases) {
      await bodyType.selectOption(type);
      const body = editor(page).locator(code);
      await body.waitFor();
      await body.click();
      await page.keyboard.press("Control+A");
      await page.keyboard.press("Delete");
      await page.keyboard.type(typed);
      await page.keyboard.press("Control+S");
      await expect.poll(() => unsavedMark.count()).toBe(0);
      const since = received.length;
      await page.keyboard.press("Control+Enter");
      await expect.poll(() => received.slice(since).map((entry) => entry.url)).toContain("/from-editors");
      expect(received.slice(since).find((entry) => entry.url === "/from-editors")?.body).toContain(sent);
      expect(await body.locator(".view-line").count()).toBe(1);
      expect(await unsavedMark.count()).toBe(0);
    }

    await section(page, "Scripts");
    const script = editor(page).locator("[data-code-editor=javascript]");
    await script.waitFor();
    await script.click();
    const since = received.length;
    await page.keyboard.press("Control+Enter");
    await expect.poll(() => received.slice(since).map((entry) => entry.url)).toContain("/from-editors");
    expect(await script.locator(".view-line").count()).toBe(1);
    await page.close();
  });

  it("marks the Scripts section once a script is typed into its code editor", async () => {
    const page = await openPage();
    await section(page, "Scripts");
    const script = editor(page).locator("[data-code-editor=javascript]");
    await script.waitFor();
    await script.click();
    await page.keyboard.type("console.log(1)");
    await expect.poll(() => editor(page).getByRole("tab", { name: /^Scripts/ }).innerText()).toBe("Scripts*");
    expect(await editor(page).getByRole("tab", { name: /^Pre Request/ }).innerText()).toBe("Pre Request*");
    await page.close();
  });
});
