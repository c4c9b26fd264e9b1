/** A fresh random version-4 UUID from the platform's cryptographic source. */
export function newId(): string {
  return globalThis.crypto.randomUUID();
}
