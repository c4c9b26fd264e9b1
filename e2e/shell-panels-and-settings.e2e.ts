import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openBootedPage, waitForBoot } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// The shell's theme, history days, settings, workspace choice, panel sizes
// and the page without its host, driven in chromium against `korvane --serve`.

beforeAll(async () => {
  await startBrowserAndHost({ browser: { timezoneId: "UTC" } });
  // A fixed zone, so the days of the history rows below are the page's days too.
  // A first visit creates and seeds the database.
  await (await openPage()).close();
});

afterAll(async () => {
  await stopBrowserAndHost();
});

const storedSettings = () => JSON.parse(host.sqlite("SELECT value_json FROM settings WHERE key = 'app'")[0].value_json as string) as Record<string, unknown>;

async function openPage(query = "", prepare?: (page: Page) => Promise<unknown>): Promise<Page> {
  const page = await openBootedPage(browser.context, host, { query, prepare });
  await page.getByRole("tablist", { name: "Open tabs" }).waitFor();
  return page;
}

const isDark = (page: Page) => page.evaluate(() => document.documentElement.classList.contains("dark"));

async function chooseTheme(page: Page, label: "Light" | "Dark" | "System") {
  await page.getByRole("combobox", { name: "Theme" }).click();
  await page.getByRole("option", { name: label, exact: true }).click();
  await expect.poll(() => storedSettings().theme).toBe(label.toLowerCase());
}

describe("the theme", () => {
  it("follows the colour-scheme preference live under System, and ignores it under Light and Dark", async () => {
    const page = await openPage();
    try {
      await page.getByRole("button", { name: "Settings", exact: true }).first().click();

      await chooseTheme(page, "System");
      for (const scheme of ["dark", "light", "dark"] as const) {
        await page.emulateMedia({ colorScheme: scheme });
        await expect.poll(() => isDark(page)).toBe(scheme === "dark");
      }

      await chooseTheme(page, "Light");
      expect(await isDark(page)).toBe(false);
      await page.emulateMedia({ colorScheme: "light" });
      await page.emulateMedia({ colorScheme: "dark" });
      expect(await isDark(page)).toBe(false);

      await chooseTheme(page, "Dark");
      expect(await isDark(page)).toBe(true);
      await page.emulateMedia({ colorScheme: "light" });
      expect(await isDark(page)).toBe(true);
    } finally {
      await page.close();
    }
  });

  it("boots into the stored theme, System reading the preference the page starts under", async () => {
    for (const [theme, scheme, dark] of [
      ["system", "dark", true],
      ["system", "light", false],
      ["light", "dark", false],
      ["dark", "light", true],
    ] as const) {
      host.sqlite(`UPDATE settings SET value_json = json_set(value_json, '$.theme', '${theme}') WHERE key = 'app'`);
      const page = await openPage("", (page) => page.emulateMedia({ colorScheme: scheme }));
      try {
        await expect.poll(() => isDark(page), { message: `${theme} under ${scheme}` }).toBe(dark);
      } finally {
        await page.close();
      }
    }
    host.sqlite("UPDATE settings SET value_json = json_set(value_json, '$.theme', 'light') WHERE key = 'app'");
  });
});

const DAY = 86_400_000;
const RESPONSE =
  '{"status":200,"status_text":"OK","headers":{},"set_cookies":[],"final_url":null,"body":"hi","size_bytes":2,"duration_ms":12,"timing":{"total_ms":12,"dns_ms":null,"connect_ms":null,"ttfb_ms":null},"error":null,"request_method":"GET"}';

function seedHistory(rows: ReadonlyArray<readonly [id: string, method: string, url: string, snapshot: string, created: number]>) {
  host.sqlite("DELETE FROM history");
  const quote = (text: string) => `'${text.replaceAll("'", "''")}'`;
  const values = rows.map(
    ([id, method, url, snapshot, created]) =>
      `(${quote(id)}, NULL, ${quote(method)}, ${quote(url)}, 200, 12, 2, ${quote(snapshot)}, ${quote(RESPONSE)}, ${created}, 'default-workspace')`,
  );
  host.sqlite(
    "INSERT INTO history (id, request_id, method, url, status_code, duration_ms, response_size, request_snapshot_json, response_snapshot_json, created_at, workspace_id) VALUES " +
      values.join(", "),
  );
}

const historyGroups = (page: Page) =>
  page.locator("[data-history-group]").evaluateAll((groups) =>
    groups.map((group) => [group.querySelector("h3")?.textContent ?? "", group.querySelectorAll("button").length]),
  );

describe("the history panel's days", () => {
  it("puts rows under Today, Yesterday, This Week and Older on a Wednesday, cut at local midnight", async () => {
    // Wednesday 16 December 2026, noon; the week began on Sunday the 13th.
    const midnight = Date.UTC(2026, 11, 16);
    seedHistory([
      ["noon", "GET", "http://127.0.0.1:9/noon", "{}", midnight + 12 * 3_600_000],
      ["midnight", "GET", "http://127.0.0.1:9/midnight", "{}", midnight],
      ["before-midnight", "GET", "http://127.0.0.1:9/tuesday", "{}", midnight - 1],
      ["monday", "GET", "http://127.0.0.1:9/monday", "{}", midnight - DAY - 1],
      ["sunday", "GET", "http://127.0.0.1:9/sunday", "{}", midnight - 3 * DAY],
      ["saturday", "GET", "http://127.0.0.1:9/saturday", "{}", midnight - 3 * DAY - 1],
    ]);
    const page = await openPage("", (page) => page.clock.setFixedTime(midnight + 12 * 3_600_000));
    try {
      await page.getByRole("button", { name: "History", exact: true }).first().click();
      await expect.poll(() => historyGroups(page)).toEqual([
        ["Today", 2],
        ["Yesterday", 1],
        ["This Week", 2],
        ["Older", 1],
      ]);
    } finally {
      await page.close();
    }
  });

  it("shows no This Week on a Sunday, where Friday is already Older", async () => {
    // Sunday 20 December 2026.
    const midnight = Date.UTC(2026, 11, 20);
    seedHistory([
      ["sunday", "GET", "http://127.0.0.1:9/sunday", "{}", midnight + 3_600_000],
      ["saturday", "GET", "http://127.0.0.1:9/saturday", "{}", midnight - 3_600_000],
      ["friday", "GET", "http://127.0.0.1:9/friday", "{}", midnight - DAY - 3_600_000],
    ]);
    const page = await openPage("", (page) => page.clock.setFixedTime(midnight + 10 * 3_600_000));
    try {
      await page.getByRole("button", { name: "History", exact: true }).first().click();
      await expect.poll(() => historyGroups(page)).toEqual([
        ["Today", 1],
        ["Yesterday", 1],
        ["Older", 1],
      ]);
    } finally {
      await page.close();
    }
  });

  it("reopens a runner's empty snapshot and an unreadable one as new tabs of the row's method", async () => {
    const now = Date.now();
    seedHistory([
      ["runner", "POST", "http://127.0.0.1:9/run", "{}", now],
      ["broken", "DELETE", "http://127.0.0.1:9/broken", "{not json", now - 1000],
    ]);
    const errors: string[] = [];
    const page = await openPage("", async (page) => {
      page.on("pageerror", (error) => errors.push(error.message));
    });
    try {
      await page.getByRole("button", { name: "History", exact: true }).first().click();
      const rows = page.locator("[data-history-group] button");
      await expect.poll(() => rows.count()).toBe(2);
      await rows.nth(0).click();
      await rows.nth(1).click();
      const tabs = page.locator("[data-tab-id]");
      await expect.poll(() => tabs.count()).toBe(3);
      await expect.poll(() => tabs.nth(1).innerText()).toContain("POST");
      await expect.poll(() => tabs.nth(2).innerText()).toContain("DELETE");
      expect(await tabs.nth(2).getAttribute("aria-selected")).toBe("true");
      expect(errors).toEqual([]);
    } finally {
      await page.close();
    }
  });
});

describe("the settings panel", () => {
  it("stores each change in the settings row: timeouts of 0 or below as 30000, the SSL switch and the layout", async () => {
    const page = await openPage();
    try {
      await page.getByRole("button", { name: "Settings", exact: true }).first().click();
      const field = page.getByLabel("Request timeout (ms)");
      for (const [typed, stored] of [
        ["1200", 1200],
        ["0", 30000],
        ["2500", 2500],
        ["-5", 30000],
      ] as const) {
        await field.fill(typed);
        await expect.poll(() => storedSettings().timeoutMs, { message: `typed ${typed}` }).toBe(stored);
        await expect.poll(() => field.inputValue()).toBe(String(stored));
      }

      const ssl = page.getByRole("switch", { name: "Ignore SSL errors" });
      await ssl.click();
      await expect.poll(() => storedSettings().ignoreSsl).toBe(true);
      await ssl.click();
      await expect.poll(() => storedSettings().ignoreSsl).toBe(false);

      await page.getByText("Response beside").click();
      await expect.poll(() => storedSettings().workspaceLayout).toBe("horizontal");
      await page.getByText("Response below").click();
      await expect.poll(() => storedSettings().workspaceLayout).toBe("vertical");
    } finally {
      await page.close();
    }
  });
});

describe("choosing the window's workspace", () => {
  it("falls back from a URL id that names nothing to the remembered workspace, then to Personal", async () => {
    host.sqlite("DELETE FROM workspaces WHERE id = 'ws-remembered'");
    host.sqlite(`INSERT INTO workspaces (id, name, created_at) VALUES ('ws-remembered', 'Remembered', ${Date.now()})`);
    for (const [remembered, shown] of [
      ["ws-remembered", "Remembered"],
      ["ws-gone", "Personal"],
    ] as const) {
      const page = await openPage("&workspaceId=no-such-workspace", (page) =>
        page.addInitScript((id) => localStorage.setItem("korvane.activeWorkspaceId", id), remembered),
      );
      try {
        await page.getByTitle(`Workspace: ${shown}`).waitFor();
        expect(await page.title()).toBe(`Korvane — ${shown}`);
      } finally {
        await page.evaluate(() => localStorage.clear()).catch(() => {});
        await page.close();
      }
    }
    host.sqlite("DELETE FROM workspaces WHERE id = 'ws-remembered'");
  });
});

describe("remembered panel sizes", () => {
  it("opens the request split and the tools panel at their defaults when their stored sizes do not read", async () => {
    const page = await openPage("", (page) =>
      page.addInitScript(() => {
        // Only before the first load: the reload below keeps what the test stores.
        if (sessionStorage.getItem("damaged")) return;
        sessionStorage.setItem("damaged", "1");
        localStorage.setItem("korvane-panels:korvane-workspace-vertical:request:response", "{not json");
        localStorage.setItem("korvane-panels:korvane-tools-panel:workspace:tools-panel", '{"workspace":"wide","tools-panel":null}');
      }),
    );
    try {
      await page.getByRole("button", { name: "Toggle tools panel (Console, Network, Performance, Terminal)" }).click();
      await page.getByRole("tablist", { name: "Tools panel" }).waitFor();
      const share = (first: string, second: string, axis: "height" | "width") =>
        page.evaluate(
          ([first, second, axis]) => {
            const size = (id: string) => document.getElementById(id)!.getBoundingClientRect()[axis as "height" | "width"];
            return size(first) / (size(first) + size(second));
          },
          [first, second, axis],
        );
      expect(await share("request", "response", "height")).toBeCloseTo(0.5, 1);
      expect(await share("workspace", "tools-panel", "height")).toBeCloseTo(0.72, 1);

      // Readable sizes under the same keys do apply, so the defaults above were a fall-back.
      await page.evaluate(() => {
        localStorage.setItem("korvane-panels:korvane-workspace-vertical:request:response", '{"request":30,"response":70}');
        localStorage.setItem("korvane-panels:korvane-tools-panel:workspace:tools-panel", '{"workspace":55,"tools-panel":45}');
      });
      await page.reload();
      await waitForBoot(page);
      await page.getByRole("button", { name: "Toggle tools panel (Console, Network, Performance, Terminal)" }).click();
      await page.getByRole("tablist", { name: "Tools panel" }).waitFor();
      expect(await share("request", "response", "height")).toBeCloseTo(0.3, 1);
      expect(await share("workspace", "tools-panel", "height")).toBeCloseTo(0.55, 1);
    } finally {
      await page.evaluate(() => localStorage.clear()).catch(() => {});
      await page.close();
    }
  });
});

describe("the page in a plain browser", () => {
  it("fails every host call at once without a request, shows that in the statistics, and throws nothing", async () => {
    const page = await browser.context.newPage();
    try {
      const errors: string[] = [];
      const hostRequests: string[] = [];
      page.on("pageerror", (error) => errors.push(error.message));
      page.on("request", (request) => {
        if (new URL(request.url()).pathname.startsWith("/ipc/")) hostRequests.push(request.url());
      });
      await page.goto(host.url);
      await waitForBoot(page);
      await page.getByRole("tablist", { name: "Open tabs" }).waitFor();
      for (const name of ["Minimize", "Maximize", "Close"]) await expect(page.getByRole("button", { name, exact: true }).count()).resolves.toBe(0);

      await page.getByRole("button", { name: "Toggle tools panel (Console, Network, Performance, Terminal)" }).click();
      await page.getByRole("tab", { name: "Performance" }).click();
      await page.getByText("System Resources").waitFor();
      await page.getByText("Not running inside the Korvane desktop host").first().waitFor({ timeout: 2_000 });

      await page.getByRole("button", { name: "History", exact: true }).first().click();
      await page.getByText("No history yet. Send a request to get started.").waitFor();
      await page.keyboard.press("Control+n");
      await expect.poll(() => page.locator("[data-tab-id]").count()).toBe(2);

      expect(hostRequests).toEqual([]);
      expect(errors).toEqual([]);
    } finally {
      await page.close();
    }
  });
});
