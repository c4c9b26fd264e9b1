export type JsonParse = { ok: true; value: unknown } | { ok: false };

// A response body is parsed by several views in one draw (format detection,
// the GraphQL check, the pretty text, the tree); for a large body each parse
// costs tens of milliseconds. The last parse is kept, its value only weakly,
// so a large tree the page no longer shows can still be collected.
let last: { text: string; value: unknown; ref?: WeakRef<object> } | { text: string; failed: true } | null = null;

/** JSON.parse of the text, answering the same value again for the same text while it is alive. */
export function parseJson(text: string): JsonParse {
  if (last !== null && last.text === text) {
    if ("failed" in last) return { ok: false };
    if (!last.ref) return { ok: true, value: last.value };
    const alive = last.ref.deref();
    if (alive !== undefined) return { ok: true, value: alive };
  }
  try {
    const value: unknown = JSON.parse(text);
    last = typeof value === "object" && value !== null ? { text, value: undefined, ref: new WeakRef(value) } : { text, value };
    return { ok: true, value };
  } catch {
    last = { text, failed: true };
    return { ok: false };
  }
}

/** The text laid out with two-space indentation; unchanged when it is not JSON. */
export function prettyJson(text: string): string {
  const parsed = parseJson(text);
  return parsed.ok ? JSON.stringify(parsed.value, null, 2) : text;
}

/** The text without white space between tokens; unchanged when it is not JSON. */
export function minifyJson(text: string): string {
  const parsed = parseJson(text);
  return parsed.ok ? JSON.stringify(parsed.value) : text;
}

export function isJsonText(text: string): boolean {
  return parseJson(text).ok;
}

/** A parsed value that reads as a GraphQL result: an object, not a list, with `data` or `errors`. */
export function isGraphqlShapedValue(value: unknown): value is Record<string, unknown> {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  return Object.hasOwn(value, "data") || Object.hasOwn(value, "errors");
}
