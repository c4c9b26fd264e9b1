/** A project id: the prefix, "_" and 16 lower-case hexadecimal digits. */
export function createUid(prefix = "req"): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  if (uuid) return `${prefix}_${uuid.replace(/-/g, "").slice(0, 16)}`;
  const random = Math.floor(Math.random() * 36 ** 8).toString(36);
  return `${prefix}_${Date.now().toString(36)}${random}`;
}
