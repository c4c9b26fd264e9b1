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

  it.each<[string, (command: string) => unknown, string]>([
    ["drops a leading byte-order mark", (command) => (command === "plugin:fs|read_text_file" ? "\uFEFF{}" : { size: 3 }), "{}"],
    [
      "reads a file that is not UTF-8 again as bytes, bad sequences replaced",
      (command) => {
        if (command === "plugin:fs|read_text_file") throw new Error("EILSEQ: The file is not valid UTF-8 text (invalid byte at offset 1)");
        return command === "plugin:fs|read_file" ? [0x7b, 0xff, 0x7d] : { size: 3 };
      },
      "{\uFFFD}",
    ],
  ])("%s", async (_, answer, text) => {
    invoke.mockImplementation(async (command: string) => answer(command));
    await expect(readTextFile("/home/u/a.json")).resolves.toBe(text);
  });
});
