import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "./testing";

const invoke = vi.fn();
// Before the client loads: the transport is picked on first use.
installFakeBridge({ invoke: (cmd, args) => invoke(cmd, args) });
const { dialogClient, fsClient } = await import("./index");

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

describe("the file-system client", () => {
  // Base64 text as asked, or the list of numbers of the form without the option.
  it.each([["AP8K"], [[0, 255, 10]]])("gives a file's bytes, sent as %j, as bytes", async (answer) => {
    invoke.mockResolvedValue(answer);
    const bytes = await fsClient.readFile("/home/u/a.bin");
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect([...bytes]).toEqual([0, 255, 10]);
    expect(invoke).toHaveBeenCalledWith("plugin:fs|read_file", { path: "/home/u/a.bin", options: { encoding: "base64" } });
  });

  it("sends a file's bytes as base64 text beside the write options", async () => {
    invoke.mockResolvedValue(null);
    const every = Uint8Array.from({ length: 256 }, (_, index) => index);
    await fsClient.writeFile("/home/u/a.bin", every.subarray(1, 4), { createNew: true });
    expect(invoke).toHaveBeenCalledWith("plugin:fs|write_file", { path: "/home/u/a.bin", data: "AQID", options: { createNew: true, encoding: "base64" } });
  });

  it("names a rename's two paths as the host reads them", async () => {
    invoke.mockResolvedValue(null);
    await fsClient.rename("/home/u/a.json", "/home/u/b.json");
    expect(invoke).toHaveBeenCalledWith("plugin:fs|rename", { oldPath: "/home/u/a.json", newPath: "/home/u/b.json" });
  });

  it("passes the service's error text on unchanged", async () => {
    invoke.mockRejectedValue("ENOENT: No such file or directory");
    await expect(fsClient.stat("/home/u/missing")).rejects.toBe("ENOENT: No such file or directory");
  });
});
