import { createServer } from "node:http";
import { describe, expect, it } from "vitest";
import { listenOnLoopback } from "./support/loopback.mjs";
import { bootPage } from "./support/page.mjs";
import { browser, host, useBrowserAndHost } from "./support/browser-and-host";

useBrowserAndHost();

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

describe("windows a page opens", () => {
  const refusal = (url: string) => `a window shows only this program's own pages, not ${url}`;
  const openWindow = (label: string, url: string) => hostCall("plugin:webview|create_webview_window", { options: { label, url } });

  it("show only the program's own pages: any other address is refused and no window opens", async () => {
    const own = new URL(host.url);
    const before = await hostCall("plugin:window|get_all_windows");
    const remote = [
      "https://evil.example/",
      "//evil.example/",
      "\\\\evil.example/",
      "/\\evil.example/",
      " https://evil.example/",
      "ht\ttps://evil.example/",
      `http://127.0.0.1:${Number(own.port) === 1 ? 2 : 1}/`,
      `http://${own.host}.evil.example/`,
      `http://user@${own.host}/`,
      `https://${own.host}/`,
      "javascript:alert(1)",
      "data:text/html,<p>x</p>",
      "file:///etc/passwd",
    ];
    for (const url of remote) await expect(openWindow("workspace-remote", url), url).rejects.toThrow(refusal(url));
    expect(await hostCall("plugin:window|get_all_windows")).toEqual(before);

    // The program's own pages, by path or at the page's own address.
    await openWindow("workspace-by-path", "/?workspaceId=by-path");
    await openWindow("workspace-by-address", `${own.origin}/?workspaceId=by-address`);
    expect(await hostCall("plugin:window|get_all_windows")).toEqual([...(before as string[]), "workspace-by-path", "workspace-by-address"]);
  });

  it("a page from elsewhere reaches no command, however it calls", async () => {
    const ipc = new URL("/ipc/invoke", host.url).href;
    const call = JSON.stringify({ cmd: "plugin:window|close", args: { label: "main" }, window: "main" });
    const remote = createServer((_request, response) => {
      response.writeHead(200, { "content-type": "text/html" }).end("<!doctype html><title>remote</title><p>remote</p>");
    });
    const origin = await listenOnLoopback(remote);
    const page = await browser.context.newPage();
    try {
      const statuses: number[] = [];
      page.on("response", (response) => {
        if (response.url() === ipc) statuses.push(response.status());
      });
      await page.goto(`${origin}/`);
      const outcomes = await page.evaluate(
        async ({ ipc, call }) => {
          const attempts: Array<Promise<string>> = [
            // A simple request, which the browser sends without asking first.
            fetch(ipc, { method: "POST", mode: "no-cors", body: call }).then((answer) => answer.type),
            // With the headers of the page's own transport: the browser asks first.
            fetch(ipc, { method: "POST", headers: { "Content-Type": "application/json", "X-Korvane-Token": "guess" }, body: call }).then(
              (answer) => `read ${answer.status}`,
              () => "refused",
            ),
          ];
          return Promise.all(attempts);
        },
        { ipc, call },
      );
      expect(outcomes).toEqual(["opaque", "refused"]);
      // The one call that went out was turned away at the door.
      await expect.poll(() => statuses).toEqual([403]);
      expect(await hostCall("plugin:window|get_all_windows")).toContain("main");
    } finally {
      await page.close();
      // The browser keeps its connection open; closing only the server would wait for it.
      remote.closeAllConnections();
      await new Promise((resolve) => remote.close(resolve));
    }
  });
});
