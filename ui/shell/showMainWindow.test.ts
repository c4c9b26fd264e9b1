import { afterEach, describe, expect, it, vi } from "vitest";

async function loadShowMainWindow() {
  vi.resetModules();
  return (await import("./showMainWindow")).showMainWindow;
}

afterEach(() => {
  delete window.__KORVANE_BRIDGE__;
});

describe("showMainWindow", () => {
  it("shows the page's window and then gives it the focus", async () => {
    const commands: string[] = [];
    window.__KORVANE_BRIDGE__ = {
      windowLabel: "main",
      invoke: (cmd) => {
        commands.push(cmd);
        return Promise.resolve(null);
      },
      listen: () => () => {},
    };
    await (await loadShowMainWindow())();
    expect(commands).toEqual(["plugin:window|show", "plugin:window|set_focus"]);
  });

  it("swallows a refused call", async () => {
    window.__KORVANE_BRIDGE__ = { invoke: () => Promise.reject("Command plugin:window|show not allowed by ACL"), listen: () => () => {} };
    await expect((await loadShowMainWindow())()).resolves.toBeUndefined();
  });

  it("goes on quietly outside the host", async () => {
    await expect((await loadShowMainWindow())()).resolves.toBeUndefined();
  });
});
