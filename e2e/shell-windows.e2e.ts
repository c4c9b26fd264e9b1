import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, type Browser } from "./support/browser.mjs";
import { startServeHost, type ServeHost } from "./support/host.mjs";
import { bootPage } from "./support/page.mjs";

let host: ServeHost;
let browser: Browser;

beforeAll(async () => {
  host = await startServeHost();
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
});

/** Calls the host as a window of the page would, answering its value or failing with its error. */
async function hostCall(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const response = await fetch(new URL("/ipc/invoke", host.url), {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Korvane-Token": host.token },
    body: JSON.stringify({ cmd, args, window: "main" }),
  });
  const answer = (await response.json()) as { ok: boolean; value?: unknown; error?: unknown };
  if (!answer.ok) throw new Error(String(answer.error));
  return answer.value;
}

describe("workspace windows", () => {
  it("opens a workspace in its own window once, and focuses it on the second open", async () => {
    const page = await browser.context.newPage();
    try {
      const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
      page.on("request", (request) => {
        if (!request.url().endsWith("/ipc/invoke")) return;
        const body = request.postDataJSON() as { cmd: string; args: Record<string, unknown> };
        calls.push({ cmd: body.cmd, args: body.args });
      });
      await bootPage(page, host);
      const switcher = page.getByTitle("Workspace: Personal");

      const openInNewWindow = async () => {
        await switcher.click();
        await page.getByRole("menuitem", { name: "Open in New Window" }).click();
      };

      await openInNewWindow();
      const isCreate = (call: { cmd: string }) => call.cmd === "plugin:webview|create_webview_window";
      // The browser reports its requests a little after sending them.
      await expect.poll(() => calls.filter(isCreate).length).toBe(1);
      await expect.poll(() => hostCall("plugin:window|get_all_windows")).toContain("workspace-default-workspace");

      const creates = calls.filter((call) => call.cmd === "plugin:webview|create_webview_window");
      expect(creates).toHaveLength(1);
      expect(creates[0].args.options).toEqual({
        label: "workspace-default-workspace",
        url: `${new URL(host.url).origin}/?workspaceId=default-workspace`,
        title: "Korvane — Personal",
        width: 1400,
        height: 900,
        minWidth: 900,
        minHeight: 600,
        decorations: false,
        center: true,
        focus: true,
      });

      // What the host recorded of the new window.
      const label = "workspace-default-workspace";
      expect(await hostCall("plugin:window|title", { label })).toBe("Korvane — Personal");
      const scale = (await hostCall("plugin:window|scale_factor", { label })) as number;
      expect(await hostCall("plugin:window|inner_size", { label })).toEqual({ width: 1400 * scale, height: 900 * scale });
      expect(await hostCall("plugin:window|is_decorated", { label })).toBe(false);

      await openInNewWindow();
      await expect
        .poll(() => calls.filter((call) => call.cmd === "plugin:window|set_focus" && call.args.label === label).length)
        .toBeGreaterThanOrEqual(1);
      expect(calls.filter((call) => call.cmd === "plugin:webview|create_webview_window")).toHaveLength(1);
      expect(((await hostCall("plugin:window|get_all_windows")) as string[]).filter((name) => name === label)).toHaveLength(1);
    } finally {
      await page.close();
    }
  });

  it("creates a workspace from the switcher, refusing a name that differs only in letter case", async () => {
    const page = await browser.context.newPage();
    try {
      await bootPage(page, host);
      await page.getByTitle("Workspace: Personal").click();
      await page.getByRole("menuitem", { name: "New Workspace" }).click();
      const name = page.getByLabel("Name");
      await name.fill("  personal ");
      await page.getByRole("button", { name: "Create" }).click();
      await expect(page.getByRole("alert").textContent()).resolves.toBe('Workspace "personal" already exists');

      await name.fill("Backend API");
      await page.getByRole("button", { name: "Create" }).click();
      await page.getByTitle("Workspace: Backend API").waitFor();
      expect(await page.title()).toBe("Korvane — Backend API");
    } finally {
      await page.close();
    }
  });
});
