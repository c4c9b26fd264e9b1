import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startEchoServer, type EchoServer } from "./support/loopback.mjs";
import { bootPage, openSavedRequest } from "./support/page.mjs";
import { requestRow } from "./support/rows.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// Writing scripts in the request editor and reading what they did, in chromium
// against `korvane --serve` with a loopback echo server.

let page: Page;
let server: EchoServer;

const TOKEN = `abcd${"0123456789".repeat(3)}wxyz`;

const REQUESTS: Array<{ id: string; scripts: { preRequest?: string; postResponse?: string; tests?: string } }> = [
  { id: "marks", scripts: { preRequest: "  \n\t\n", postResponse: "console.log('old');" } },
  { id: "typing", scripts: {} },
  { id: "references", scripts: {} },
  {
    id: "talkative",
    scripts: {
      preRequest: [
        `zv.environment.set("authToken", "${TOKEN}");`,
        'zv.variables.set("apiKey", "12345678");',
        'zv.variables.set("profile", { id: 7 });',
        'console.log("plain", { a: 1 });',
        'console.warn("careful");',
        'console.info("note");',
        'console.error("bad");',
        'console.debug("quiet");',
        "console.table([1]);",
      ].join("\n"),
      tests: 'zv.test("status", () => zv.response.to.have.status(200));',
    },
  },
  { id: "throwing", scripts: { postResponse: 'throw new Error("post went wrong");' } },
];

beforeAll(async () => {
  server = await startEchoServer();
  await startBrowserAndHost();
  page = await browser.context.newPage();
  await bootPage(page, host);
  host.sqlite(
    "INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at, variables_json) VALUES " +
      `('api', 'default-workspace', NULL, 'API', 1000, 1, 1, '[{"id":"v-host","key":"apiHost","value":"h.test","enabled":true}]');` +
      "INSERT INTO environments (id, workspace_id, collection_id, name, variables_json, sort_order, created_at, updated_at) VALUES " +
      `('env-api', 'default-workspace', 'api', 'Local', '[]', 0, 0, 0);` +
      "UPDATE settings SET value_json = json_set(value_json, '$.activeCollectionEnvironmentIds', json('{\"api\":\"env-api\"}'));",
  );
  host.sqlite(REQUESTS.map(({ id, scripts }) => requestRow(id, "api", { url: `${server.origin}/${id}`, scripts })).join(""));
  await bootPage(page, host);
});

afterAll(async () => {
  await page?.close();
  await stopBrowserAndHost();
  await server?.close();
});

const editor = () => page.locator("[data-request-editor]");
const scriptTabs = () => editor().getByRole("tablist", { name: "Scripts" });
const scriptTab = (label: string) => scriptTabs().getByRole("tab", { name: new RegExp(`^${label}\\*?$`) });
const scriptText = async () => (await editor().locator("[data-code-editor=javascript] .view-lines").innerText()).replace(/\u00a0/g, " ");
const consolePanel = () => page.locator("[data-script-console]");

const openRequest = (name: string) => openSavedRequest(page, "api", name);

async function openScripts(name: string) {
  await openRequest(name);
  await editor().getByRole("tab", { name: /^Scripts\*?$/ }).click();
  await editor().locator("[data-code-editor=javascript] .monaco-editor").waitFor();
}

async function showConsole() {
  const panel = page.getByRole("tablist", { name: "Tools panel" });
  if ((await panel.count()) === 0) await page.getByRole("button", { name: /^Toggle tools panel|^Script error/ }).click();
  await panel.getByRole("tab", { name: "Console" }).click();
}

describe("the script editor", () => {
  it("marks only the tabs whose script is not blank, and a template replaces its tab's script whole", async () => {
    await openScripts("marks");
    expect(await scriptTabs().getByRole("tab").allInnerTexts()).toEqual(["Pre Request", "Post Response*", "Tests"]);

    const picker = editor().getByLabel("Insert template");
    const listed = async () => (await picker.locator("option:not([disabled])").allInnerTexts()).map((text) => text.trim());
    expect(await listed()).toEqual([
      "Echo: set header + JSON body",
      "httpbin: assert echoed header",
      "Set Bearer Auth",
      "Random Email Variable",
      "Generate UUID",
      "Async Nested Request",
    ]);
    await scriptTab("Post Response").click();
    expect(await listed()).toEqual(["httpbin: assert echoed header", "Save JWT Token"]);
    // A template for any tab goes into the tab it was chosen on.
    await picker.selectOption({ label: "httpbin: assert echoed header" });
    await expect.poll(scriptText).toContain('zv.test("Echoed X-Korvane header"');
    expect(await scriptText()).not.toContain("old");
    expect(await scriptTabs().getByRole("tab").allInnerTexts()).toEqual(["Pre Request", "Post Response*", "Tests"]);

    await scriptTab("Tests").click();
    expect(await listed()).toEqual(["Echo: assert status + body", "httpbin: assert echoed header", "Status Test", "JSON Body Test", "Response Time Test"]);
    await picker.selectOption({ label: "Status Test" });
    await expect.poll(() => scriptTabs().getByRole("tab").allInnerTexts()).toEqual(["Pre Request", "Post Response*", "Tests*"]);
    await expect.poll(scriptText).toContain("zv.response.to.have.status(200)");
  });

  it("completes the API's members after its names, marks an unknown member but not a top-level await, and saves with Ctrl+S", async () => {
    await openScripts("typing");
    // The script tab shown last stays chosen; the template test before this one ends on another.
    await scriptTab("Pre Request").click();
    const code = editor().locator("[data-code-editor=javascript]");
    const suggestions = code.locator(".suggest-widget .monaco-list-row:visible");
    await code.click();
    // The first list waits for the language service's worker to start.
    for (const [name, member, rest] of [
      ["zv", "request", "info;"],
      ["korvane", "request", "info;"],
      ["res", "getStatus", "getStatus();"],
    ]) {
      await page.keyboard.type(`${name}.`);
      await expect.poll(() => suggestions.allInnerTexts(), { timeout: 60_000 }).toEqual(expect.arrayContaining([expect.stringContaining(member)]));
      await page.keyboard.press("Escape");
      await expect.poll(() => suggestions.count()).toBe(0);
      // A whole statement, so the next name starts one of its own.
      await page.keyboard.type(rest);
      await page.keyboard.press("Enter");
    }
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Delete");
    // One edit, so the marks counted are those of the whole text.
    await page.keyboard.insertText("await zv.request.url;\nreturn;\nzv.nosuch();\n");
    // The editor's "next problem" view names the mark; once it shows, the marks are those of this text.
    const problem = async () => {
      await page.keyboard.press("F8");
      const widget = code.locator(".marker-widget");
      return (await widget.count()) > 0 ? widget.innerText() : "";
    };
    await expect.poll(problem, { timeout: 60_000 }).toContain("Property 'nosuch' does not exist on type 'KorvaneScriptApi'");
    // The only mark: the await and the return at the top level are allowed.
    expect(await code.locator(".squiggly-error").count()).toBe(1);
    await page.keyboard.press("Escape");

    // The tab of this request; the template test before it leaves its own tab unsaved.
    const unsaved = page.locator('[role=tab][aria-selected=true]').getByTitle("Unsaved changes");
    await expect.poll(() => unsaved.count()).toBe(1);
    await code.click();
    await page.keyboard.press("Control+S");
    await expect.poll(() => unsaved.count()).toBe(0);
    const stored = host.sqlite("SELECT scripts_json FROM requests WHERE id = 'typing'");
    expect(JSON.parse(String(stored[0].scripts_json)).preRequest).toContain("zv.nosuch();");
    // The language service's worker is large and starts on first use.
  }, 180_000);

  it("completes {{ references from the folder's variables and the dynamic ones inside a script", async () => {
    await openScripts("references");
    await scriptTab("Pre Request").click();
    const code = editor().locator("[data-code-editor=javascript]");
    const suggestions = code.locator(".suggest-widget .monaco-list-row:visible");
    await code.click();
    // The editor closes quotes and brackets as they are typed; each reference starts a statement of its own.
    for (const [typed, name, completed] of [
      ['zv.variables.set("url", "{{api', "apiHost", '"{{apiHost}}")'],
      ['zv.variables.set("id", "{{$uu', "$uuid", '"{{$uuid}}")'],
    ]) {
      await page.keyboard.type(typed);
      await suggestions.filter({ hasText: name }).first().waitFor();
      await page.keyboard.press("Enter");
      await expect.poll(scriptText).toContain(completed);
      await page.keyboard.press("End");
      await page.keyboard.press("Enter");
    }
    expect(await scriptText()).not.toContain("}}}}");
  }, 120_000);

  it("sizes the editor to its container's height, 280 pixels at least", async () => {
    await openScripts("references");
    const box = editor().locator("[data-script-editor]");
    const code = box.locator("[data-code-editor=javascript]");
    const heights = async () => {
      const [outer, inner] = await Promise.all([box.evaluate((node) => node.getBoundingClientRect().height), code.evaluate((node) => node.getBoundingClientRect().height)]);
      return { box: Math.floor(outer), editor: inner };
    };
    const viewport = page.viewportSize()!;
    try {
      for (const height of [viewport.height + 300, 500]) {
        await page.setViewportSize({ width: viewport.width, height });
        await expect.poll(async () => { const seen = await heights(); return seen.editor === seen.box; }).toBe(true);
        expect((await heights()).editor).toBeGreaterThanOrEqual(280);
      }
      const tall = await heights();
      await page.setViewportSize({ width: viewport.width, height: viewport.height + 300 });
      await expect.poll(async () => (await heights()).editor).toBeGreaterThan(tall.editor);
    } finally {
      await page.setViewportSize(viewport);
    }
  });
});

describe("the script console and the Tests view", () => {
  it("shows the variables set, masked where the key looks secret, and each log line with its symbol", async () => {
    await openRequest("talkative");
    await editor().getByRole("button", { name: "Send", exact: true }).click();
    await showConsole();
    await expect.poll(() => consolePanel().locator("[data-console-variable]").allInnerTexts(), { timeout: 20_000 }).toEqual([
      "✓ Set authToken (environment) = abcd…wxyz",
      "✓ Set apiKey (local) = 12345678",
      '✓ Set profile (local) = {"id":7}',
    ]);
    const logs = consolePanel().locator("[data-console-log]");
    expect(await logs.locator("[data-console-script-type]").allInnerTexts()).toEqual(Array(6).fill("PRE-REQUEST"));
    expect(await logs.locator("[data-console-level]").allInnerTexts()).toEqual(["› log", "⚠ warn", "i info", "✕ error", "· debug", "⊞ table"]);
    expect(await logs.locator("pre").allInnerTexts()).toEqual(['plain {\n  "a": 1\n}', "careful", "note", "bad", "quiet", "[\n  1\n]"]);
    // The stored value is whole; only the console masks it.
    const rows = host.sqlite("SELECT variables_json FROM environments WHERE id = 'env-api'");
    expect(JSON.parse(String(rows[0].variables_json))).toEqual([expect.objectContaining({ key: "authToken", value: TOKEN })]);
  });

  it("empties the console and the Tests view together on Clear", async () => {
    const tests = page.locator("[data-response-view=tests]");
    await expect.poll(() => tests.innerText()).toContain("status");
    await consolePanel().getByRole("button", { name: "Clear" }).click();
    await expect.poll(() => consolePanel().innerText()).toContain('Send a request to see script output — e.g. "Saved authToken" or errors');
    expect(await consolePanel().getByRole("button", { name: "Clear" }).count()).toBe(0);
    await expect.poll(() => tests.innerText()).toBe("No test results yet");
  });

  it("puts a dot on the Console tab and shows the phase of a script that threw", async () => {
    const consoleTab = page.getByRole("tablist", { name: "Tools panel" }).getByRole("tab", { name: "Console" });
    expect(await consoleTab.getByTitle("Script error").count()).toBe(0);
    await openRequest("throwing");
    await editor().getByRole("button", { name: "Send", exact: true }).click();
    await expect.poll(() => consoleTab.getByTitle("Script error").count(), { timeout: 20_000 }).toBe(1);
    const error = consolePanel().locator("[data-console-error]");
    expect((await error.innerText()).split("\n").slice(0, 2)).toEqual(["Script error · Post-response", "post went wrong"]);
  });
});
