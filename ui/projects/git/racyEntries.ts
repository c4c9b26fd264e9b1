// Git trusts an index entry whose recorded stat still matches its file. A
// file rewritten with the same size within the clock tick of its recorded
// modification time keeps that stat, so git doubts an entry only while it is
// not older than the index file itself. Every later write of the index would
// make such an entry look settled; git therefore writes it with size 0
// ("smudged"), which makes every reader compare its content instead. The git
// library writes the index without doing so; this does it for it.

/** A modification time as the index records it. */
export interface IndexTime {
  seconds: number;
  nanoseconds: number;
}

const HEADER_BYTES = 12;
const SHA1_BYTES = 20;
const FIXED_ENTRY_BYTES = 62;
const EXTENDED_FLAG = 0x4000;
const NAME_LENGTH_MASK = 0xfff;
const TYPE_MASK = 0o170000;
// A submodule's entry: git always compares its content, never smudges it.
const GITLINK = 0o160000;

const atOrAfter = (seconds: number, nanoseconds: number, since: IndexTime) =>
  seconds > since.seconds || (seconds === since.seconds && nanoseconds >= since.nanoseconds);

async function sha1(bytes: Uint8Array): Promise<Uint8Array> {
  return new Uint8Array(await crypto.subtle.digest("SHA-1", bytes as Uint8Array<ArrayBuffer>));
}

const sameBytes = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((byte, index) => byte === b[index]);

/** Where the size field of every entry modified at or after `since` lies; null when the index is not one this can read. */
function racySizeOffsets(index: Uint8Array, since: IndexTime): number[] | null {
  const view = new DataView(index.buffer, index.byteOffset, index.byteLength);
  if (index.length < HEADER_BYTES + SHA1_BYTES || String.fromCharCode(...index.subarray(0, 4)) !== "DIRC") return null;
  // Version 4 compresses paths; the library writes 2 or 3.
  const version = view.getUint32(4);
  if (version !== 2 && version !== 3) return null;
  const count = view.getUint32(8);
  const end = index.length - SHA1_BYTES;
  const offsets: number[] = [];
  let offset = HEADER_BYTES;
  for (let entry = 0; entry < count; entry += 1) {
    if (offset + FIXED_ENTRY_BYTES > end) return null;
    const flags = view.getUint16(offset + 60);
    const nameStart = offset + FIXED_ENTRY_BYTES + (version === 3 && (flags & EXTENDED_FLAG) !== 0 ? 2 : 0);
    let nameLength = flags & NAME_LENGTH_MASK;
    if (nameLength === NAME_LENGTH_MASK) {
      const terminator = index.indexOf(0, nameStart);
      if (terminator < 0) return null;
      nameLength = terminator - nameStart;
    }
    // Padded with 1 to 8 NULs to a multiple of 8 bytes.
    const entryBytes = (nameStart - offset + nameLength + 8) & ~7;
    if (offset + entryBytes > end) return null;
    const racy = atOrAfter(view.getUint32(offset + 8), view.getUint32(offset + 12), since);
    const gitlink = (view.getUint32(offset + 24) & TYPE_MASK) === GITLINK;
    if (racy && !gitlink && view.getUint32(offset + 36) !== 0) offsets.push(offset + 36);
    offset += entryBytes;
  }
  return offsets;
}

/**
 * The index with every entry modified at or after `since` (the index file's
 * modification time before this write) smudged, its checksum made anew. An
 * index this cannot read, or whose checksum does not match, is given back
 * unchanged, as is one with nothing to smudge.
 */
export async function smudgeRacyEntries(index: Uint8Array, since: IndexTime): Promise<Uint8Array> {
  const offsets = racySizeOffsets(index, since);
  if (!offsets || offsets.length === 0) return index;
  const body = index.subarray(0, index.length - SHA1_BYTES);
  if (!sameBytes(await sha1(body), index.subarray(body.length))) return index;
  // A copy of its own: a Buffer's slice would share the caller's bytes.
  const smudged = new Uint8Array(index);
  const view = new DataView(smudged.buffer);
  for (const offset of offsets) view.setUint32(offset, 0);
  smudged.set(await sha1(smudged.subarray(0, body.length)), body.length);
  return smudged;
}
