// Paths that a merge left in conflict: index entries of stage 1, 2 or 3, read
// straight from the index file, which the git library does not report.
// https://git-scm.com/docs/index-format

const SIGNATURE = 0x44495243; // "DIRC"
const FIXED_ENTRY_BYTES = 62;
const EXTENDED_FLAG = 0x4000;

/** The distinct paths with an entry of stage above 0, in index order; empty for an index this reader does not know. */
export function unmergedPaths(index: Uint8Array): string[] {
  if (index.byteLength < 12) return [];
  const view = new DataView(index.buffer, index.byteOffset, index.byteLength);
  if (view.getUint32(0) !== SIGNATURE) return [];
  const version = view.getUint32(4);
  if (version < 2 || version > 4) return [];
  const count = view.getUint32(8);
  const decoder = new TextDecoder();
  const found: string[] = [];
  let offset = 12;
  let previous: Uint8Array = new Uint8Array(0);
  for (let entry = 0; entry < count; entry++) {
    const start = offset;
    if (start + FIXED_ENTRY_BYTES > index.byteLength) return found;
    const flags = view.getUint16(start + 60);
    offset = start + FIXED_ENTRY_BYTES + (version >= 3 && flags & EXTENDED_FLAG ? 2 : 0);
    let path: Uint8Array;
    if (version === 4) {
      // The path is the previous one less a varint-counted tail, plus a NUL-ended suffix.
      let strip = index[offset++]! & 0x7f;
      while (index[offset - 1]! & 0x80) strip = ((strip + 1) << 7) | (index[offset++]! & 0x7f);
      const end = index.indexOf(0, offset);
      if (end < 0) return found;
      const suffix = index.subarray(offset, end);
      const kept = previous.subarray(0, Math.max(0, previous.length - strip));
      path = new Uint8Array(kept.length + suffix.length);
      path.set(kept);
      path.set(suffix, kept.length);
      offset = end + 1;
    } else {
      const end = index.indexOf(0, offset);
      if (end < 0) return found;
      path = index.subarray(offset, end);
      // One to eight NULs pad the entry to a multiple of eight bytes.
      offset = start + Math.ceil((end + 1 - start) / 8) * 8;
    }
    previous = path;
    if ((flags >> 12) & 3) {
      const name = decoder.decode(path);
      if (found[found.length - 1] !== name) found.push(name);
    }
  }
  return found;
}
