import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { startCountingServer, type CountingServer } from "./support/counting-server.mjs";
import { openBootedPage } from "./support/page.mjs";
import { browser, host, startBrowserAndHost, stopBrowserAndHost } from "./support/browser-and-host";

// The load-test dialog in chromium against `korvane --serve`: opened from the
// request bar, configured through its form and run against a loopback server.

let server: CountingServer;

beforeAll(async () => {
  await startBrowserAndHost();
  server = await startCountingServer();
  await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(host.url).origin });
});

afterAll(async () => {
  await stopBrowserAndHost();
  await server?.close();
});

async function openDialog(url: string): Promise<{ page: Page; dialog: Locator }> {
  const page = await openBootedPage(browser.context, host);
  const editor = page.locator("[data-request-editor]");
  await editor.getByLabel("URL", { exact: true }).fill(url);
  await editor.getByRole("button", { name: "API Testing" }).click();
  const dialog = page.getByRole("dialog", { name: "API Testing" });
  await dialog.waitFor();
  return { page, dialog };
}

const field = (dialog: Locator, label: string) => dialog.getByLabel(label, { exact: true });
// A preset card is named by its title and summary; its help icon by "About" and the title.
const preset = (dialog: Locator, title: string) => dialog.getByRole("button", { name: new RegExp(`^${title} `) });

describe("the load-test dialog", () => {
  it("takes the request over from the bar, keeps numbers as typed and holds them within range once left", async () => {
    const { page, dialog } = await openDialog(`${server.origin}/ok`);
    expect(await field(dialog, "URL").inputValue()).toBe(`${server.origin}/ok`);
    const note = (label: string) => field(dialog, label).locator("xpath=..").locator("[data-field-note]");
    // typed key by key; kept while typing; after leaving the field; what it says then
    const cases: [string, string, string, string | null][] = [
      ["Virtual users", "25", "25", null],
      ["Virtual users", "5000", "500", "Lowered to 500, the most this field takes."],
      ["Virtual users", "", "1", "Raised to 1, the least this field takes."],
      ["Requests / VU", "", "0", null],
      ["Duration (seconds)", "700", "600", "Lowered to 600, the most this field takes."],
    ];
    for (const [label, typed, stored, said] of cases) {
      const input = field(dialog, label);
      await input.fill("");
      await input.pressSequentially(typed);
      expect(await input.inputValue()).toBe(typed);
      await input.press("Tab");
      await expect.poll(() => input.inputValue()).toBe(stored);
      expect(await note(label).count()).toBe(said === null ? 0 : 1);
      if (said !== null) expect(await note(label).innerText()).toBe(said);
    }
    await preset(dialog, "Soak Test").click();
    expect(await field(dialog, "Duration (seconds)").inputValue()).toBe("300");
    await field(dialog, "Duration (seconds)").fill("700");
    await field(dialog, "Duration (seconds)").press("Tab");
    await expect.poll(() => field(dialog, "Duration (seconds)").inputValue()).toBe("700");
    await dialog.getByRole("button", { name: "Advanced options" }).click();
    const timeout = field(dialog, "Timeout (ms)");
    await timeout.fill("");
    await timeout.pressSequentially("5000");
    expect(await timeout.inputValue()).toBe("5000");
    await timeout.press("Tab");
    expect(await timeout.inputValue()).toBe("5000");
    await timeout.fill("5");
    await timeout.press("Tab");
    await expect.poll(() => timeout.inputValue()).toBe("1000");
    await page.close();
  });

  it("names the first fault in the error box, the hint and the Run button's tooltip", async () => {
    const { page, dialog } = await openDialog(`${server.origin}/ok`);
    const run = dialog.getByRole("button", { name: "Run Test" });
    const cases: [string, string][] = [
      ["", "Enter a request URL before running."],
      ["ftp://127.0.0.1/x", "URL must start with http:// or https:// (or use {{variables}})."],
    ];
    for (const [url, message] of cases) {
      await field(dialog, "URL").fill(url);
      await expect.poll(() => run.isDisabled()).toBe(true);
      expect(await dialog.getByRole("alert").textContent()).toBe(message);
      expect(await dialog.getByTestId("run-hint").textContent()).toBe(message);
      expect(await run.getAttribute("title")).toBe(message);
    }
    await field(dialog, "URL").fill(`${server.origin}/ok`);
    await expect.poll(() => run.isDisabled()).toBe(false);
    expect(await dialog.getByTestId("run-hint").textContent()).toBe("Ready — results update live while the test runs.");
    await page.close();
  });

  it("runs a chain of five requests, shows its outcome and copies its report", async () => {
    server.reset();
    const { page, dialog } = await openDialog(`${server.origin}/ok`);
    await preset(dialog, "Chain Test").click();
    await field(dialog, "Requests / VU").fill("5");
    await field(dialog, "Duration (seconds)").fill("1");
    await dialog.getByRole("button", { name: "Run Test" }).click();
    await dialog.getByTestId("run-chip").filter({ hasText: "Completed" }).waitFor({ timeout: 20_000 });
    expect(server.counts.byPath.get("/ok")).toBe(5);
    expect(await dialog.locator('[data-detail="Status codes"]').textContent()).toContain("200: 5");

    await dialog.getByRole("button", { name: "Copy summary" }).click();
    await dialog.getByRole("button", { name: "Copied" }).waitFor();
    const report = (await page.evaluate(() => navigator.clipboard.readText())).split("\n");
    expect(report.slice(0, 3)).toEqual(["Korvane API Test — Chain Test", "Status: completed", `Method: GET ${server.origin}/ok`]);
    expect(report[3]).toMatch(/^Configured duration: 1s · Elapsed: \d+\.\ds$/);
    expect(report[4]).toBe("VUs: 1 (sequential) · Peak during run: 1");
    expect(report[5]).toMatch(/^Requests: 5 · RPS: [\d.]+ · Errors: 0 \(0\.0%\)$/);
    expect(report[7]).toBe("Status codes: 200: 5");
    expect(report).toHaveLength(8);

    await dialog.getByRole("button", { name: "Back to Configuration" }).click();
    await dialog.getByRole("button", { name: "Run Test" }).waitFor();
    await page.close();
  });

  it("asks before closing during a run, and a stopped run shows as Stopped when reopened", async () => {
    const { page, dialog } = await openDialog(`${server.origin}/wait?ms=300`);
    await preset(dialog, "Quick Load Test").click();
    await field(dialog, "Virtual users").fill("2");
    await dialog.getByRole("button", { name: "Run Test" }).click();
    await dialog.getByRole("button", { name: "Stop" }).waitFor();

    const questions: string[] = [];
    let answer = false;
    page.on("dialog", (box) => {
      questions.push(box.message());
      void (answer ? box.accept() : box.dismiss());
    });
    await page.keyboard.press("Escape");
    await expect.poll(() => questions.length).toBe(1);
    expect(questions[0]).toBe("A test is still running. Stop it and close?");
    expect(await dialog.isVisible()).toBe(true);

    answer = true;
    await dialog.getByRole("button", { name: "Close" }).click();
    await dialog.waitFor({ state: "hidden" });
    await page.locator("[data-request-editor]").getByRole("button", { name: "API Testing" }).click();
    await dialog.getByTestId("run-chip").filter({ hasText: "Stopped" }).waitFor({ timeout: 20_000 });
    expect(questions).toHaveLength(2);
    await page.close();
  });

  // A stress run's VUs follow its ramp: the status line shows the elapsed seconds and the VUs of that moment together.
  it.each([
    { curve: "Linear", vusAt: (sec: number) => Math.round(1 + (8 * sec) / 6) },
    { curve: "Exponential", vusAt: (sec: number) => Math.round(1 + (8 * (Math.exp(sec / 2) - 1)) / (Math.exp(3) - 1)) },
  ])("ramps from 1 to 9 VUs over 6 seconds along the $curve curve", async ({ curve, vusAt }) => {
    server.reset();
    const { page, dialog } = await openDialog(`${server.origin}/wait?ms=100`);
    await preset(dialog, "Stress Test").click();
    await dialog.getByRole("combobox", { name: "Ramp curve" }).click();
    await page.getByRole("option", { name: curve, exact: true }).click();
    await expect.poll(() => dialog.getByRole("combobox", { name: "Ramp curve" }).innerText()).toBe(curve);
    await field(dialog, "Start VUs").fill("1");
    await field(dialog, "End VUs").fill("9");
    await field(dialog, "Duration (seconds)").fill("6");
    await field(dialog, "Error threshold %").fill("100");
    await dialog.getByRole("button", { name: "Run Test" }).click();
    await dialog.getByTestId("run-chip").filter({ hasText: "Running" }).waitFor();

    const status = dialog.getByTestId("run-status");
    const seen: Array<{ shown: number; vus: number }> = [];
    const observe = async () => {
      const parts = await status.evaluate((node) => [...node.children].map((child) => child.textContent ?? ""));
      const shown = /^(\d+)s \/ 6s$/.exec(parts[1] ?? "");
      const vus = /^(\d+) VUs$/.exec(parts[2] ?? "");
      if (shown && vus && parts[0] === "Running") seen.push({ shown: Number(shown[1]), vus: Number(vus[1]) });
      return parts[0];
    };
    await expect.poll(observe, { timeout: 60_000 }).toBe("Completed");
    // The shown seconds are rounded, so the moment lies within half a second of them.
    for (const { shown, vus } of seen) {
      expect(vus, `${vus} VUs shown at ${shown}s`).toBeGreaterThanOrEqual(vusAt(Math.max(0, shown - 0.5)));
      expect(vus, `${vus} VUs shown at ${shown}s`).toBeLessThanOrEqual(vusAt(Math.min(6, shown + 0.5)));
    }
    expect(seen.length).toBeGreaterThan(0);
    // Each VU has one request out at a time.
    expect(server.counts.maxInFlight).toBeLessThanOrEqual(9);
    expect(server.counts.maxInFlight).toBeGreaterThan(1);
    await page.close();
  }, 120_000);
});
