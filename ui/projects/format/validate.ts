import type { z } from "zod";
import { GitNativeError, type GitNativeErrorCode } from "./errors";
import { isPlainObject, setMember, type JsonObject } from "./members";

// The validator drops a member named "__proto__" to protect itself, which
// would lose data that the file holds; it goes through under a stand-in name
// and gets its own name back afterwards.
const PROTO = "__proto__";

function renameMembers(value: unknown, from: string, to: string): unknown {
  if (Array.isArray(value)) return value.map((item) => renameMembers(item, from, to));
  if (!isPlainObject(value)) return value;
  const result: JsonObject = {};
  for (const [key, item] of Object.entries(value)) setMember(result, key === from ? to : key, renameMembers(item, from, to));
  return result;
}

const hasProtoMember = (text: string) => text.includes(PROTO);

/** The document with its defaults filled in, or a GitNativeError whose message is the first problem ("Invalid input"). */
export function validateDocument<S extends z.ZodType>(schema: S, value: unknown, path: string, code: GitNativeErrorCode = "INVALID_DOCUMENT"): z.infer<S> {
  const standIn = hasProtoMember(JSON.stringify(value) ?? "") ? `${PROTO}${crypto.randomUUID()}` : undefined;
  const checked = schema.safeParse(standIn ? renameMembers(value, PROTO, standIn) : value);
  if (!checked.success) throw new GitNativeError(code, "Invalid input", { path, cause: checked.error });
  return (standIn ? renameMembers(checked.data, standIn, PROTO) : checked.data) as z.infer<S>;
}
