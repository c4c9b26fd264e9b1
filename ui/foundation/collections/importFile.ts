import { dialogClient, fsClient, type FileInfo } from "../host";
import { withoutByteOrderMark } from "../format";

/** Asks for one collection file; null when the user chose nothing. */
export function pickCollectionFile(): Promise<string | null> {
  return dialogClient.pickOne({
    filters: [
      { name: "Collections", extensions: ["json", "korvane.json"] },
      { name: "All Files", extensions: ["*"] },
    ],
  });
}

/** A collection file is read whole into the page; past this it is refused unread. */
export const MAX_IMPORT_FILE_BYTES = 50 * 1024 * 1024;

export function tooLargeFileMessage(name: string): string {
  return `"${name}" is too large to import (more than 50 MB).`;
}

/**
 * Reads a picked collection file as UTF-8, refusing one over the cap before
 * reading it. A leading byte-order mark is dropped; a file that is not valid
 * UTF-8 is read again as bytes, its bad sequences becoming U+FFFD.
 */
export async function readTextFile(path: string): Promise<string> {
  const info: Partial<FileInfo> | null = await fsClient.stat(path);
  if (typeof info?.size === "number" && info.size > MAX_IMPORT_FILE_BYTES) throw new Error(tooLargeFileMessage(fileNameOf(path)));
  let text: string;
  try {
    text = await fsClient.readTextFile(path);
  } catch (reason) {
    if (!String(reason instanceof Error ? reason.message : reason).startsWith("EILSEQ")) throw reason;
    text = new TextDecoder("utf-8").decode(await fsClient.readFile(path));
  }
  return withoutByteOrderMark(text);
}

/** The part of a path after its last "/" or "\". */
export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}
