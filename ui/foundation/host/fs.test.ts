import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "./testing";

const invoke = vi.fn();
// Before the client loads: the transport is picked on first use.
installFakeBridge({ invoke: (cmd, args) => invoke(cmd, args) });
const { fsClient } = await import("./index");

beforeEach(() => {
  invoke.mockReset();
});

describe("the file-system client", () => {
  it("gives a file's bytes, which the host sends as a list of numbers, as bytes", async () => {
    invoke.mockResolvedValue([0, 255, 10]);
    const bytes = await fsClient.readFile("/home/u/a.bin");
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect([...bytes]).toEqual([0, 255, 10]);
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
