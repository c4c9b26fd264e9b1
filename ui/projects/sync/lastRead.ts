import type { GitNativeFs } from "../fs";
import { REQUEST_EXT } from "../format";
import { normalizeWatchPath } from "./selfWrites";

// The text of each request file as the page last read or wrote it, so that
// an autosave can tell whether someone else changed the file since.
let texts = new Map<string, string>();

const isRequestFile = (path: string) => path.toLowerCase().endsWith(REQUEST_EXT);

/** An fs that notes the text of every request file it reads into `into`. */
export function recordingReads(fs: GitNativeFs, into: Map<string, string>): GitNativeFs {
  return {
    ...fs,
    readFile: async (path) => {
      const text = await fs.readFile(path);
      if (isRequestFile(path)) into.set(normalizeWatchPath(path), text);
      return text;
    },
    readFiles: async (paths) => {
      const read = await fs.readFiles(paths);
      paths.forEach((path, index) => {
        if (isRequestFile(path)) into.set(normalizeWatchPath(path), read[index]!);
      });
      return read;
    },
  };
}

/** After a whole read: the files read are all that is known. */
export function replaceLastReadTexts(read: Map<string, string>): void {
  texts = read;
}

export function noteLastText(path: string, text: string): void {
  texts.set(normalizeWatchPath(path), text);
}

/** The text last read or written, or undefined when the page never saw the file. */
export function lastTextOf(path: string): string | undefined {
  return texts.get(normalizeWatchPath(path));
}

export function forgetLastText(path: string): void {
  texts.delete(normalizeWatchPath(path));
}
