import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "./testing";

const invoke = vi.fn();
// Before the client loads: the transport is picked on first use.
installFakeBridge({ invoke: (cmd, args) => invoke(cmd, args) });
const { dialogClient } = await import("./index");

beforeEach(() => {
  invoke.mockReset();
});

describe("the dialog client", () => {
  // The host answers null, one path as text, or a list; a list may hold what is no path at all.
  it.each([
    { answer: null, many: [], one: null },
    { answer: "/home/u/a.json", many: ["/home/u/a.json"], one: "/home/u/a.json" },
    { answer: ["/home/u/a.json", "", 7, "/home/u/b.json"], many: ["/home/u/a.json", "/home/u/b.json"], one: "/home/u/a.json" },
    { answer: "", many: [], one: null },
  ])("reads the open dialog's answer $answer as the picked paths", async ({ answer, many, one }) => {
    invoke.mockResolvedValue(answer);
    await expect(dialogClient.pickMany()).resolves.toEqual(many);
    await expect(dialogClient.pickOne({ filters: [{ name: "All Files", extensions: ["*"] }] })).resolves.toEqual(one);
    expect(invoke.mock.calls).toEqual([
      ["plugin:dialog|open", { options: { multiple: true, directory: false } }],
      ["plugin:dialog|open", { options: { filters: [{ name: "All Files", extensions: ["*"] }], multiple: false, directory: false } }],
    ]);
  });

  it("passes the host's refusal on as its text", async () => {
    invoke.mockRejectedValue("native dialogs need the desktop host, and it is not running");
    await expect(dialogClient.pickOne()).rejects.toBe("native dialogs need the desktop host, and it is not running");
  });
});
