import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, useBrowserAndHost } from "./support/browser-and-host";

// The sidebar's history and settings views and the tools panel's statistics,
// driven in chromium against `korvane --serve`; stored rows are read with sqlite3.

useBrowserAndHost();

const openPage = (prepare?: (page: Page) => Promise<void>) => openBootedPage(browser.context, host, { prepare });

describe("the history panel", () => {
  it("groups the workspace's rows by day, filters them by method and clears them", async () => {
    // A first visit creates and seeds the database.
    await (await openPage()).close();
    const now = new Date();
    const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
    const rows = [
      ["today", "GET", "http://127.0.0.1:9/today", Date.now()],
      ["yesterday", "POST", "http://127.0.0.1:9/yesterday", midnight - 3_600_000],
      ["older", "get", "http://127.0.0.1:9/older", midnight - 40 * 86_400_000],
    ] as const;
    const values = rows.map(([id, method, url, created]) => `('${id}', NULL, '${method}', '${url}', 200, 12, 3, '{}', '{"status":200,"status_text":"OK","headers":{},"set_cookies":[],"final_url":null,"body":"hi","size_bytes":2,"duration_ms":12,"timing":{"total_ms":12,"dns_ms":null,"connect_ms":null,"ttfb_ms":null},"error":null,"request_method":"GET"}', ${created}, 'default-workspace')`);
    host.sqlite(
      "INSERT INTO history (id, request_id, method, url, status_code, duration_ms, response_size, request_snapshot_json, response_snapshot_json, created_at, workspace_id) VALUES " +
        values.join(", "),
    );

    const page = await openPage();
    try {
      await page.getByRole("button", { name: "History", exact: true }).first().click();
      const headings = page.locator("[data-history-group] > h3");
      await expect.poll(() => headings.allTextContents()).toEqual(["Today", "Yesterday", "Older"]);
      await expect.poll(() => headings.first().innerText()).toBe("TODAY");

      await page.getByRole("combobox", { name: "Filter history by method" }).click();
      await page.getByRole("option", { name: "GET", exact: true }).click();
      await expect.poll(() => page.locator("[data-history-group] button").allTextContents()).toHaveLength(2);

      await page.getByRole("combobox", { name: "Filter history by method" }).click();
      await page.getByRole("option", { name: "PATCH", exact: true }).click();
      await page.getByText("No PATCH requests in history.").waitFor();

      await page.getByRole("button", { name: "Clear", exact: true }).click();
      await page.getByText("No history yet. Send a request to get started.").waitFor();
      expect(host.sqlite("SELECT COUNT(*) AS n FROM history")).toEqual([{ n: 0 }]);
    } finally {
      await page.close();
    }
  });
});

describe("the settings panel", () => {
  it("stores a timeout typed into its field, and 30000 once the field is emptied", async () => {
    const page = await openPage();
    try {
      await page.getByRole("button", { name: "Settings", exact: true }).first().click();
      const field = page.getByLabel("Request timeout (ms)");
      await field.fill("4500");
      await expect.poll(() => JSON.parse(host.sqlite("SELECT value_json FROM settings WHERE key = 'app'")[0].value_json as string).timeoutMs).toBe(4500);
      await field.fill("");
      await expect.poll(() => field.inputValue()).toBe("30000");
      await expect.poll(() => JSON.parse(host.sqlite("SELECT value_json FROM settings WHERE key = 'app'")[0].value_json as string).timeoutMs).toBe(30000);
    } finally {
      await page.close();
    }
  });
});

describe("the statistics panel", () => {
  it("shows the host's process id under System Resources and stops polling when hidden", async () => {
    let calls = 0;
    const page = await openPage(async (page) => {
      await page.clock.install();
      page.on("request", (request) => {
        if (request.url().endsWith("/ipc/invoke") && (request.postData() ?? "").includes('"get_system_stats"')) calls++;
      });
    });
    try {
      expect(calls).toBe(0);
      await page.getByTitle("Toggle tools panel (Console, Network, Performance, Terminal)").click();
      await page.getByRole("tab", { name: "Performance" }).click();
      await page.getByText("System Resources").waitFor();
      const pidTile = page.locator("div", { has: page.getByText("Process ID", { exact: true }) }).last();
      await expect.poll(() => pidTile.innerText()).toContain(String(host.pid));
      expect(calls).toBe(1);

      await page.clock.runFor(5_000);
      await expect.poll(() => calls).toBe(2);

      await page.getByRole("tab", { name: "Console" }).click();
      await page.clock.runFor(30_000);
      // Nothing can signal a call that is never made: give a stray one time to show.
      await page.waitForTimeout(500);
      expect(calls).toBe(2);

      // Shown again, it starts over with an immediate read.
      await page.getByRole("tab", { name: "Performance" }).click();
      await expect.poll(() => calls).toBe(3);
    } finally {
      await page.close();
    }
  });
});
