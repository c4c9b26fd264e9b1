// Reading JSON from files other people made. Values are looked at, never merged
// into the page's own objects, so keys such as "__proto__" stay plain data.

export type JsonObject = { readonly [key: string]: unknown };

export function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A member of a file's object, only when the object holds it itself. */
export function member(value: unknown, key: string): unknown {
  return isObject(value) && Object.prototype.hasOwnProperty.call(value, key) ? value[key] : undefined;
}

export function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** The JSON value of a file's text; throws "Invalid JSON: " with the reader's message. */
export function parseImportJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch (reason) {
    throw new Error(`Invalid JSON: ${reason instanceof Error ? reason.message : String(reason)}`);
  }
}

/** Like `parseImportJson`, but nothing for a text that is not JSON. */
export function tryParseJson(text: string): { value: unknown } | null {
  try {
    return { value: JSON.parse(text) };
  } catch {
    return null;
  }
}

/** A member that must be a list when present; `what` names it in the failure. */
export function listMember(value: unknown, key: string, what: string): unknown[] {
  const found = member(value, key);
  if (found === undefined || found === null) return [];
  if (!Array.isArray(found)) throw new Error(`${what} must be a list.`);
  return found;
}

/** A file's JSON value for validation, or the one issue of a text that is not JSON. */
export function jsonForValidation(text: string): { value: unknown } | { issue: { message: string; suggestion: string } } {
  try {
    return { value: parseImportJson(text) };
  } catch (reason) {
    return { issue: { message: (reason as Error).message, suggestion: "Check that the file contains valid JSON." } };
  }
}
