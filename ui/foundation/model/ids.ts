// Random bytes for a few hundred ids at a time: the platform answers each
// call with a trip to the system's source, and an import makes thousands.
const IDS_PER_FILL = 256;
const pool = new Uint8Array(16 * IDS_PER_FILL);
let taken = IDS_PER_FILL;

const HEX = Array.from({ length: 256 }, (_, byte) => byte.toString(16).padStart(2, "0"));

/** A fresh random version-4 UUID from the platform's cryptographic source. */
export function newId(): string {
  if (taken === IDS_PER_FILL) {
    globalThis.crypto.getRandomValues(pool);
    taken = 0;
  }
  const at = 16 * taken++;
  const byte = (index: number) => HEX[pool[at + index]];
  pool[at + 6] = (pool[at + 6] & 0x0f) | 0x40;
  pool[at + 8] = (pool[at + 8] & 0x3f) | 0x80;
  return `${byte(0)}${byte(1)}${byte(2)}${byte(3)}-${byte(4)}${byte(5)}-${byte(6)}${byte(7)}-${byte(8)}${byte(9)}-${byte(10)}${byte(11)}${byte(12)}${byte(13)}${byte(14)}${byte(15)}`;
}
