import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../foundation/host/testing";

async function loadShowMainWindow() {
  vi.resetModules();
  return (await import("./showMainWindow")).showMainWindow;
}

afterEach(removeFakeBridge);

describe("showMainWindow", () => {
  it("shows the page's window and then gives it the focus", async () => {
    const commands: string[] = [];
    installFakeBridge({
      windowLabel: "main",
      invoke: (cmd) => {
        commands.push(cmd);
        return Promise.resolve(null);
      },
    });
    await (await loadShowMainWindow())();
    expect(commands).toEqual(["plugin:window|show", "plugin:window|set_focus"]);
  });

  it("swallows a refused call", async () => {
    installFakeBridge({ invoke: () => Promise.reject("Command plugin:window|show not allowed by ACL") });
    await expect((await loadShowMainWindow())()).resolves.toBeUndefined();
  });

  it("goes on quietly outside the host", async () => {
    await expect((await loadShowMainWindow())()).resolves.toBeUndefined();
  });
});
