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

type Reading = { value: unknown } | { failure: unknown };

// The first text read within `readingOnce`, the file's: the detection of
// every format, the validation and the parse all read it. Texts read from
// inside the file (a body, GraphQL variables) are not kept.
let shared: { text: string; reading: Reading } | null = null;
let sharing = 0;

/**
 * Runs `work` with the file's text parsed once: the readers below give the
 * same value for it until `work` returns. The value is only looked at, never
 * changed, by those who share it.
 */
export function readingOnce<T>(work: () => T): T {
  sharing += 1;
  try {
    return work();
  } finally {
    sharing -= 1;
    if (sharing === 0) shared = null;
  }
}

function read(text: string): Reading {
  if (shared !== null && shared.text === text) return shared.reading;
  let reading: Reading;
  try {
    reading = { value: JSON.parse(text) };
  } catch (failure) {
    reading = { failure };
  }
  if (sharing > 0 && shared === null) shared = { text, reading };
  return reading;
}

/** The JSON value of a file's text; throws "Invalid JSON: " with the reader's message. */
export function parseImportJson(text: string): unknown {
  const reading = read(text);
  if ("value" in reading) return reading.value;
  const reason = reading.failure;
  throw new Error(`Invalid JSON: ${reason instanceof Error ? reason.message : String(reason)}`);
}

/** Like `parseImportJson`, but nothing for a text that is not JSON. */
export function tryParseJson(text: string): { value: unknown } | null {
  const reading = read(text);
  return "value" in reading ? { value: reading.value } : null;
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
