import { Buffer } from "buffer";

// File bytes cross both transports as base64 text inside the JSON: a third
// larger than the bytes, where a list of numbers is three to four times.
// The engine's own codec is used where it has one.

type NativeBytes = Uint8Array & { toBase64?: () => string };
type NativeBytesConstructor = typeof Uint8Array & { fromBase64?: (text: string) => Uint8Array };

export function bytesToBase64(bytes: Uint8Array): string {
  const native = (bytes as NativeBytes).toBase64;
  if (typeof native === "function") return native.call(bytes);
  return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString("base64");
}

export function base64ToBytes(text: string): Uint8Array {
  const native = (Uint8Array as NativeBytesConstructor).fromBase64;
  if (typeof native === "function") return native(text);
  const decoded = Buffer.from(text, "base64");
  // A short result may lie in a pool shared with others; the caller gets bytes of its own.
  return decoded.byteOffset === 0 && decoded.byteLength === decoded.buffer.byteLength
    ? new Uint8Array(decoded.buffer, 0, decoded.byteLength)
    : Uint8Array.from(decoded);
}
