import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../host/testing";

const invoke = vi.fn();
// Before the module loads: the host transport is picked on first use.
installFakeBridge({ invoke: (cmd, args) => invoke(cmd, args) });
const { MAX_IMPORT_FILE_BYTES, readTextFile } = await import("./importFile");

describe("reading a picked collection file", () => {
  beforeEach(() => {
    invoke.mockReset();
  });

  it("refuses a file over the cap before reading it", async () => {
    invoke.mockImplementation(async (command: string) => (command === "plugin:fs|stat" ? { size: MAX_IMPORT_FILE_BYTES + 1 } : "never"));
    await expect(readTextFile("/home/u/big.json")).rejects.toThrow('"big.json" is too large to import (more than 50 MB).');
    expect(invoke.mock.calls.map(([command]) => command)).toEqual(["plugin:fs|stat"]);
  });

  it("reads a file at the cap", async () => {
    invoke.mockImplementation(async (command: string) => (command === "plugin:fs|stat" ? { size: MAX_IMPORT_FILE_BYTES } : "{}"));
    await expect(readTextFile("/home/u/ok.json")).resolves.toBe("{}");
  });
});
