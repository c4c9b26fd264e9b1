import { compareNames } from "./collate";
import { GitNativeError } from "./errors";
import { isPlainObject, member, setMember, type JsonObject } from "./members";

// Lists whose order carries no meaning, so they are written in key order and
// a file changes only when its content does.
const KEYED_LISTS = new Set(["headers", "query", "variables"]);

const keyText = (item: unknown): string => {
  const key = isPlainObject(item) ? member(item, "key") : undefined;
  return typeof key === "string" ? key : "";
};

/** Members in name order, undefined members left out, keyed lists sorted by key (stable). */
export function canonicalize(value: unknown, memberName?: string): unknown {
  if (Array.isArray(value)) {
    const items = value.map((item) => canonicalize(item));
    if (memberName !== undefined && KEYED_LISTS.has(memberName)) {
      return items.map((item, index) => ({ item, index, key: keyText(item) })).sort((a, b) => compareNames(a.key, b.key) || a.index - b.index).map(({ item }) => item);
    }
    return items;
  }
  if (isPlainObject(value)) {
    const result: JsonObject = {};
    for (const key of Object.keys(value).sort(compareNames)) {
      const item = value[key];
      if (item !== undefined) setMember(result, key, canonicalize(item, key));
    }
    return result;
  }
  return value;
}

/**
 * The canonical text of a document: 4-space indent, LF line ends and a final
 * LF. JSON.stringify already escapes only the quotation mark, the backslash,
 * control characters and lone surrogates (lower-case hex) and writes every
 * other character as itself.
 */
export function serializeJson(value: unknown): string {
  return `${JSON.stringify(canonicalize(value), null, 4)}\n`;
}

/** Parses standard JSON; a text that is not JSON raises INVALID_DOCUMENT. */
export function parseJson(text: string, path: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch (cause) {
    throw new GitNativeError("INVALID_DOCUMENT", "Failed to parse JSON", { path, cause });
  }
}
