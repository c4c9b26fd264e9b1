// Files come from other people: a member named "__proto__" or "constructor"
// is data like any other, so records are built by defining own members,
// never by assignment, which would reach the prototype.

export type JsonObject = Record<string, unknown>;

export const isPlainObject = (value: unknown): value is JsonObject => typeof value === "object" && value !== null && !Array.isArray(value);

export function setMember(target: JsonObject, key: string, value: unknown): void {
  Object.defineProperty(target, key, { value, enumerable: true, writable: true, configurable: true });
}

export const hasMember = (value: JsonObject, key: string): boolean => Object.prototype.hasOwnProperty.call(value, key);

export const member = (value: JsonObject, key: string): unknown => (hasMember(value, key) ? value[key] : undefined);

/** The members of `under` with those of `over` laid on top. */
export function overlay(under: JsonObject, over: JsonObject): JsonObject {
  const result: JsonObject = {};
  for (const [key, value] of Object.entries(under)) setMember(result, key, value);
  for (const [key, value] of Object.entries(over)) setMember(result, key, value);
  return result;
}
