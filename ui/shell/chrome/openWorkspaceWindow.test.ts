import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../foundation/host/testing";

async function load() {
  vi.resetModules();
  return import("./openWorkspaceWindow");
}

afterEach(() => {
  removeFakeBridge();
  window.history.replaceState(null, "", "/");
});

/** A host bridge that answers some commands and records every call. */
function fakeHost(answers: Record<string, (args: Record<string, unknown>) => unknown>) {
  const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  installFakeBridge({
    windowLabel: "main",
    invoke: (cmd, given) => {
      const args = (given ?? {}) as Record<string, unknown>;
      calls.push({ cmd, args });
      const answer = answers[cmd];
      if (!answer) return Promise.resolve(null);
      try {
        return Promise.resolve(answer(args));
      } catch (reason) {
        return Promise.reject(reason);
      }
    },
  });
  return calls;
}

describe("openWorkspaceWindow", () => {
  it("outside the host opens a named browser window, keeping the page's other query parameters", async () => {
    window.history.replaceState(null, "", "/?theme=x&workspaceId=old");
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const { openWorkspaceWindow } = await load();
    await openWorkspaceWindow("w 1");
    expect(open).toHaveBeenCalledWith(`${location.origin}/?theme=x&workspaceId=w+1`, "korvane-ws-w 1");
  });

  it("focuses the window that already shows the workspace and creates none", async () => {
    const calls = fakeHost({ "plugin:window|get_all_windows": () => ["main", "workspace-w1"] });
    const { openWorkspaceWindow } = await load();
    await openWorkspaceWindow("w1");
    expect(calls.map((call) => call.cmd)).toEqual(["plugin:window|get_all_windows", "plugin:window|set_focus"]);
    expect(calls[1].args).toEqual({ label: "workspace-w1" });
  });

  it("titles a window of a workspace without a row plain Korvane, with only workspaceId in its address", async () => {
    window.history.replaceState(null, "", "/index.html?token=abc");
    const calls = fakeHost({
      "plugin:window|get_all_windows": () => ["main"],
      "plugin:sql|load": () => "sqlite:korvane.db",
      "plugin:sql|select": () => [],
    });
    const { openWorkspaceWindow } = await load();
    await openWorkspaceWindow("a/b");
    const create = calls.find((call) => call.cmd === "plugin:webview|create_webview_window");
    expect(create?.args.options).toMatchObject({
      label: "workspace-a/b",
      url: `${location.origin}/index.html?workspaceId=a%2Fb`,
      title: "Korvane",
    });
  });

  it("fails with the host's error text, or a fixed message when the host gives none", async () => {
    for (const [reason, message] of [
      ["a window with label workspace-w1 already exists", "a window with label workspace-w1 already exists"],
      ["", "Failed to open workspace window"],
    ] as const) {
      fakeHost({
        "plugin:window|get_all_windows": () => ["main"],
        "plugin:sql|select": () => [],
        "plugin:webview|create_webview_window": () => {
          throw reason;
        },
      });
      const { openWorkspaceWindow } = await load();
      await expect(openWorkspaceWindow("w1")).rejects.toThrow(message);
    }
  });
});
