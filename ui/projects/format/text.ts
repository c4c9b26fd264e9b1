// TextDecoder drops a leading byte-order mark and replaces invalid sequences with U+FFFD.
const decoder = new TextDecoder("utf-8");

/** Bytes as UTF-8 text, bad sequences replaced; a text passes unchanged. */
export function decodeUtf8(data: string | Uint8Array): string {
  return typeof data === "string" ? data : decoder.decode(data);
}
