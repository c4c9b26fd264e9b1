/** A project id: the prefix, "_" and 16 lower-case hexadecimal digits. */
export function createUid(prefix = "req"): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  if (uuid) return `${prefix}_${uuid.replace(/-/g, "").slice(0, 16)}`;
  const random = Math.floor(Math.random() * 36 ** 8).toString(36);
  return `${prefix}_${Date.now().toString(36)}${random}`;
}

const FNV_OFFSET = 0xcbf29ce484222325n;
const FNV_PRIME = 0x100000001b3n;
const MASK = (1n << 64n) - 1n;

/**
 * The id of an entry whose file carries none (a request file without `id`, a
 * folder without `_folder.json`): the prefix, "_" and 16 hexadecimal digits
 * of a hash of the workspace's id and the entry's path. Every read gives the
 * same id, so a tab keeps finding its request and a save goes to the file it
 * was read from; the first save of a request writes the id into its file.
 */
export function pathUid(prefix: string, workspaceId: string, relativePath: string): string {
  let hash = FNV_OFFSET;
  for (const byte of new TextEncoder().encode(`${workspaceId}\n${relativePath}`)) hash = ((hash ^ BigInt(byte)) * FNV_PRIME) & MASK;
  return `${prefix}_${hash.toString(16).padStart(16, "0")}`;
}
