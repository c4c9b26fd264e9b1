// File bytes cross both transports as base64 text inside the JSON: a third
// larger than the bytes, where a list of numbers is three to four times.
// The engine's own codec is used where it has one (the page's engines do);
// elsewhere the bytes go through a binary string.

type NativeBytes = Uint8Array & { toBase64?: () => string };
type NativeBytesConstructor = typeof Uint8Array & { fromBase64?: (text: string) => Uint8Array };

// Characters handed to String.fromCharCode at once, well under any engine's argument limit.
const CHUNK = 0x8000;

export function bytesToBase64(bytes: Uint8Array): string {
  const native = (bytes as NativeBytes).toBase64;
  if (typeof native === "function") return native.call(bytes);
  let binary = "";
  for (let start = 0; start < bytes.length; start += CHUNK) binary += String.fromCharCode(...bytes.subarray(start, start + CHUNK));
  return btoa(binary);
}

export function base64ToBytes(text: string): Uint8Array {
  const native = (Uint8Array as NativeBytesConstructor).fromBase64;
  if (typeof native === "function") return native(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index++) bytes[index] = binary.charCodeAt(index);
  return bytes;
}
