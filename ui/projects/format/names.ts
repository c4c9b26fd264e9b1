import { REQUEST_EXT } from "./constants";

/**
 * A display name made safe as a file or folder name. Leading dots go: the
 * reader skips entries whose names begin with one (a request named ".git"
 * would be written and never read back), and ".." would leave the folder.
 */
export function filenameFromName(name: string): string {
  // Blanks first, so that a tab or line break between words becomes a space
  // rather than vanishing with the other control characters.
  const cleaned = name
    .replace(/\s+/g, " ")
    .replace(/[<>:"/\\|?*\u0000-\u001f]/g, "")
    .replace(/ {2,}/g, " ")
    .replace(/^[. ]+/, "")
    .trim();
  return cleaned === "" ? "Untitled" : cleaned;
}

const hasRequestExt = (name: string) => name.toLowerCase().endsWith(REQUEST_EXT);

export function requestFileName(name: string): string {
  const base = filenameFromName(name);
  return hasRequestExt(base) ? base : `${base}${REQUEST_EXT}`;
}

/** A request file path new in its folder: "Name.zelk", else "Name (2).zelk", "Name (3).zelk", … (letter case ignored). */
export function suggestRequestRelativePath(folderPath: string, name: string, existingFileNames: readonly string[]): string {
  const taken = new Set(existingFileNames.map((fileName) => fileName.toLowerCase()));
  let fileName = requestFileName(name);
  if (taken.has(fileName.toLowerCase())) {
    const base = fileName.slice(0, -REQUEST_EXT.length);
    for (let number = 2; ; number += 1) {
      fileName = `${base} (${number})${REQUEST_EXT}`;
      if (!taken.has(fileName.toLowerCase())) break;
    }
  }
  return folderPath === "" ? fileName : `${folderPath}/${fileName}`;
}
