// @vitest-environment node
import { Buffer } from "node:buffer";
import { describe, expect, it } from "vitest";
import { base64ToBytes, bytesToBase64 } from "./base64";

const everyByte = Uint8Array.from({ length: 256 }, (_, index) => index);
// Longer than one chunk of the binary string, with a part chunk at the end.
const long = Uint8Array.from({ length: 70_001 }, (_, index) => (index * 7919) % 251);

describe("base64 of file bytes", () => {
  it.each([
    ["nothing", new Uint8Array(0)],
    ["one byte (two pads)", Uint8Array.of(0xff)],
    ["two bytes (one pad)", Uint8Array.of(0x00, 0x80)],
    ["three bytes", Uint8Array.of(1, 2, 3)],
    ["every byte value", everyByte],
    ["more than one chunk", long],
  ])("%s: encodes as Node's codec does and decodes back", (_, bytes) => {
    const text = bytesToBase64(bytes);
    expect(text).toBe(Buffer.from(bytes).toString("base64"));
    expect(base64ToBytes(text)).toEqual(bytes);
  });

  it("encodes a view into a larger buffer as its own bytes only", () => {
    const view = everyByte.subarray(10, 20);
    expect(base64ToBytes(bytesToBase64(view))).toEqual(Uint8Array.from(view));
  });

  it("refuses text that is not base64, as the engines' own codec does", () => {
    expect(() => base64ToBytes("not*base64")).toThrow();
  });
});
