const MAX_NAME_BYTES = 200;
const FALLBACK_NAME = "collection";

/**
 * The file name a save dialog suggests for a collection: one path component
 * whatever the collection is called. Separators, NUL and control characters
 * become "_", leading dots go (no hidden file, no ".."), and the whole name,
 * extension included, fits in 200 bytes of UTF-8.
 */
export function exportFileName(collectionName: string, extension: string): string {
  const suffix = `.${extension}`;
  const cleaned = collectionName.replace(/[/\\\u0000-\u001f\u007f]/g, "_").replace(/^[.\s]+/, "").trimEnd();
  const encoder = new TextEncoder();
  const budget = MAX_NAME_BYTES - encoder.encode(suffix).length;
  let base = "";
  let bytes = 0;
  for (const character of cleaned) {
    bytes += encoder.encode(character).length;
    if (bytes > budget) break;
    base += character;
  }
  if (base.trim() === "") base = FALLBACK_NAME;
  return `${base}${suffix}`;
}
