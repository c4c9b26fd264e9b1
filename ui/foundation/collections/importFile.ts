import { invoke } from "../host";

// The host module has no typed dialog and file clients yet; these two calls
// go through its `invoke` with the services' own argument shapes.

/** Asks for one collection file; null when the user chose nothing. */
export async function pickCollectionFile(): Promise<string | null> {
  const chosen = await invoke<string | string[] | null>("plugin:dialog|open", {
    options: {
      multiple: false,
      directory: false,
      filters: [
        { name: "Collections", extensions: ["json", "korvane.json"] },
        { name: "All Files", extensions: ["*"] },
      ],
    },
  });
  const path = Array.isArray(chosen) ? chosen[0] : chosen;
  return path ? path : null;
}

/** A collection file is read whole into the page; past this it is refused unread. */
export const MAX_IMPORT_FILE_BYTES = 50 * 1024 * 1024;

export function tooLargeFileMessage(name: string): string {
  return `"${name}" is too large to import (more than 50 MB).`;
}

/** Reads a picked collection file, refusing one over the cap before reading it. */
export async function readTextFile(path: string): Promise<string> {
  const info = await invoke<{ size?: number } | null>("plugin:fs|stat", { path });
  if (typeof info?.size === "number" && info.size > MAX_IMPORT_FILE_BYTES) throw new Error(tooLargeFileMessage(fileNameOf(path)));
  return invoke<string>("plugin:fs|read_text_file", { path });
}

/** The part of a path after its last "/" or "\". */
export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}
