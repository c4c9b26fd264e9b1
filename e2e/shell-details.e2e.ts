import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser } from "./support/browser.mjs";
import { startEchoServer, type EchoServer } from "./support/loopback.mjs";
import { openBootedPage, openSavedRequest } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// What the shell's views show, in chromium against `korvane --serve`: the
// network log, the environment picker, the theme of native controls, the
// response's status line, the collection tree across the side bar's views,
// and the layout in a window narrower than the least width.

let server: EchoServer;

const sql = (text: string) => `'${text.replaceAll("'", "''")}'`;

function insertRequest(id: string, url: string, tests = "") {
  host.sqlite(
    "INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, scripts_json, tags_json, is_favorite, sort_order, created_at, updated_at) VALUES " +
      `(${sql(id)}, 'api', ${sql(id)}, 'GET', ${sql(url)}, '[]', '[]', 'none', '', 'none', '{"type":"none"}', ${sql(JSON.stringify({ preRequest: "", postResponse: "", tests }))}, '[]', 0, 1, 1, 1);`,
  );
}

beforeAll(async () => {
  server = await startEchoServer();
  await startBrowserAndHost();
  // A first visit creates the database; what the tests need goes in before the next.
  await (await openBootedPage(browser.context, host)).close();
  const environments = Array.from({ length: 12 }, (_, index) => {
    const variables = index === 0 ? [{ id: "v", key: "baseUrl", value: server.origin, enabled: true }] : [];
    return `('env-${index}', 'default-workspace', NULL, 'Env ${index}', ${sql(JSON.stringify(variables))}, ${index}, 0, 0)`;
  });
  host.sqlite(
    `INSERT INTO environments (id, workspace_id, collection_id, name, variables_json, sort_order, created_at, updated_at) VALUES ${environments.join(", ")};` +
      "UPDATE settings SET value_json = json_set(value_json, '$.activeGlobalEnvironmentId', 'env-0');" +
      "INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES ('api', 'default-workspace', NULL, 'API', 1, 1, 1);",
  );
  insertRequest("ping", "{{baseUrl}}/ping");
  insertRequest("checked", "{{baseUrl}}/checked", 'pm.test("is 201", () => pm.expect(pm.response.code).to.equal(201));');
  insertRequest("unresolved", "{{nowhere}}/unresolved");
});

afterAll(async () => {
  await stopBrowserAndHost();
  await server?.close();
});

const send = (page: Page) => page.locator("[data-request-editor]").getByRole("button", { name: "Send", exact: true }).click();
const statusText = (page: Page) => page.locator("[data-status-line] [data-status]").innerText();

async function withPage(run: (page: Page) => Promise<void>, options: Parameters<typeof openBootedPage>[2] = {}) {
  const page = await openBootedPage(browser.context, host, options);
  try {
    await run(page);
  } finally {
    await page.close();
  }
}

describe("the network log", () => {
  it("shows the address that was contacted, not the template the request holds", () =>
    withPage(async (page) => {
      await openSavedRequest(page, "api", "ping");
      await send(page);
      await expect.poll(() => statusText(page), { timeout: 15_000 }).toBe("200 OK");
      await page.getByTitle("Toggle tools panel (Console, Network, Performance, Terminal)").click();
      await page.getByRole("tab", { name: "Network" }).click();
      const row = page.locator("tbody tr").first();
      await row.waitFor();
      const cells = await row.locator("td").allInnerTexts();
      expect(cells.slice(0, 4)).toEqual(["GET", "200", new URL(server.origin).host, "/ping"]);
      expect(await row.getAttribute("title")).toBe(`${server.origin}/ping`);
    }));
});

describe("the response's status line", () => {
  it("reads the failure alone for a request that got no answer, and warns, not ticks, for failed tests", () =>
    withPage(async (page) => {
      await openSavedRequest(page, "api", "unresolved");
      await send(page);
      await expect.poll(() => page.locator("[data-error-strip]").count(), { timeout: 15_000 }).toBe(1);
      expect(await statusText(page)).toBe("Error");
      expect(server.received.some((echo) => echo.url === "/unresolved")).toBe(false);

      await openSavedRequest(page, "api", "checked");
      await send(page);
      const scriptStatus = page.locator("[data-script-status]");
      await expect.poll(() => scriptStatus.innerText(), { timeout: 15_000 }).toBe("Tests failed");
      expect(await scriptStatus.locator("svg").getAttribute("data-icon")).toBe("warning");
    }));
});

describe("the environment picker", () => {
  it("lets the last environment of a long list be chosen anywhere on its row", () =>
    withPage(async (page) => {
      await page.getByTitle("Select environment").click();
      const list = page.locator("[data-environment-list]");
      const last = list.getByRole("menuitem", { name: "Env 11" });
      await last.scrollIntoViewIfNeeded();
      // Nothing sideways to scroll, so no scroll bar lies over the rows.
      expect(await list.evaluate((element) => element.scrollWidth - element.clientWidth)).toBeLessThanOrEqual(0);
      const box = (await last.boundingBox())!;
      const lowerHalf = { x: box.x + box.width / 2, y: box.y + box.height - 3 };
      expect(await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest("[role=menuitem]")?.textContent, lowerHalf)).toBe("Env 11");
      await page.mouse.click(lowerHalf.x, lowerHalf.y);
      await expect.poll(() => page.getByTitle("Select environment").innerText()).toBe("Env 11");
    }));
});

describe("the dark theme", () => {
  it("draws native selects and number fields dark too", () =>
    withPage(async (page) => {
      await page.getByTitle("Switch to dark mode").click();
      await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
      const method = page.locator("[data-request-editor] select").first();
      expect(await method.evaluate((element) => getComputedStyle(element).colorScheme)).toBe("dark");
      await page.getByRole("button", { name: "Settings", exact: true }).first().click();
      const timeout = page.getByLabel("Request timeout (ms)");
      expect(await timeout.getAttribute("type")).toBe("number");
      expect(await timeout.evaluate((element) => getComputedStyle(element).colorScheme)).toBe("dark");
      await page.getByTitle("Switch to light mode").click();
      await page.waitForFunction(() => !document.documentElement.classList.contains("dark"));
      expect(await method.evaluate((element) => getComputedStyle(element).colorScheme)).toBe("light");
    }));
});

describe("the collection tree", () => {
  it("keeps its open folders when the side bar shows another view and when the tools panel opens", () =>
    withPage(async (page) => {
      const folder = page.locator('[data-tree-row="folder:api"]');
      await folder.getByRole("button", { name: "Expand folder" }).click();
      const rows = page.locator("[data-request-row]");
      await expect.poll(() => rows.count()).toBe(3);

      await page.getByRole("button", { name: "History", exact: true }).first().click();
      await page.locator('[data-tree-row="folder:api"]').waitFor({ state: "detached" });
      await page.getByRole("button", { name: "Collections", exact: true }).first().click();
      await folder.getByRole("button", { name: "Collapse folder" }).waitFor();
      expect(await rows.count()).toBe(3);

      await page.getByTitle("Toggle tools panel (Console, Network, Performance, Terminal)").click();
      await page.getByRole("tab", { name: "Network" }).waitFor();
      await folder.getByRole("button", { name: "Collapse folder" }).waitFor();
      expect(await rows.count()).toBe(3);
    }));
});

describe("a window narrower than the least width", () => {
  it("keeps the layout at 900 px, so every tab and field of the editor shows", async () => {
    const narrow = await launchBrowser({ viewport: { width: 640, height: 800 } });
    try {
      const page = await openBootedPage(narrow.context, host);
      const editor = page.locator("[data-request-editor]");
      await editor.waitFor();
      expect(await page.locator("#root").evaluate((root) => root.getBoundingClientRect().width)).toBe(900);
      // Each control lies whole inside every box that clips it: reachable by scrolling the page, never cut off.
      const clipped = await editor.evaluate((root) => {
        const controls = [...root.querySelectorAll<HTMLElement>('[role="tab"], input, select, button')].filter((element) => element.offsetParent !== null);
        const cut: string[] = [];
        for (const control of controls) {
          const box = control.getBoundingClientRect();
          for (let parent = control.parentElement; parent && parent !== document.body; parent = parent.parentElement) {
            const style = getComputedStyle(parent);
            if (style.overflowX === "visible" && style.overflowY === "visible") continue;
            const frame = parent.getBoundingClientRect();
            if (box.left < frame.left - 0.5 || box.right > frame.right + 0.5) cut.push(control.textContent || control.getAttribute("aria-label") || control.tagName);
          }
        }
        return cut;
      });
      expect(clipped).toEqual([]);
      expect(await editor.getByRole("tab").allInnerTexts()).toEqual(["Params", "Headers", "Body", "Authorization", "Scripts", "Docs"]);
    } finally {
      await narrow.close();
    }
  });
});
