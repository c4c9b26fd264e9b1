import { normalizeWatchPath } from "./selfWrites";

// The text of each request file as the page last read or wrote it, so that
// an autosave can tell whether someone else changed the file since. A tab
// that did not take a read (its unsaved edits were kept, or only the rows
// were read again) still rests on the text it was loaded from: that text is
// pinned for the tab, and the tab's autosave compares the file with it.
// Kept small and free of the folder format: the store pins and releases
// synchronously, before any later autosave can look.

let texts = new Map<string, string>();
// The texts as they were before the latest read.
let before = new Map<string, string>();
let pins = new Map<string, { tabId: string; text: string }>();
// Files the page wrote while a whole read was running: what it wrote is
// newer than what the read may have found.
let writtenDuringRead = new Set<string>();

const key = (root: string, relativePath: string) => normalizeWatchPath(`${root.replace(/[\\/]+$/, "")}/${relativePath.replace(/^[\\/]+/, "")}`);

/** Before a whole read, which `replaceLastReadTexts` ends. */
export function startWholeRead(): void {
  writtenDuringRead = new Set();
}

/** After a whole read: the files read are all that is known. */
export function replaceLastReadTexts(read: Map<string, string>): void {
  for (const path of writtenDuringRead) {
    const written = texts.get(path);
    if (written !== undefined) read.set(path, written);
  }
  writtenDuringRead = new Set();
  before = texts;
  texts = read;
}

/** Before a read of a few files, which `noteReadText` then notes one by one. */
export function startPartialRead(): void {
  before = new Map(texts);
}

export function noteReadText(path: string, text: string): void {
  texts.set(normalizeWatchPath(path), text);
}

/** The page wrote the file: every tab now rests on what it wrote. */
export function noteWrittenText(path: string, text: string): void {
  const normal = normalizeWatchPath(path);
  texts.set(normal, text);
  before.set(normal, text);
  writtenDuringRead.add(normal);
  pins.delete(normal);
}

export function forgetLastText(path: string): void {
  texts.delete(normalizeWatchPath(path));
}

/**
 * After a read, the open request tabs that did not take it yet, each with
 * its file relative to the workspace folder: each keeps the text it rested
 * on before the read. Pins of tabs not named go.
 */
export function pinDraftBases(workspaceRootPath: string, tabs: ReadonlyArray<{ tabId: string; sourcePath: string }>): void {
  const next = new Map<string, { tabId: string; text: string }>();
  for (const { tabId, sourcePath } of tabs) {
    const path = key(workspaceRootPath, sourcePath);
    const pinned = pins.get(path);
    if (pinned?.tabId === tabId) next.set(path, pinned);
    else {
      const text = before.get(path);
      if (text !== undefined) next.set(path, { tabId, text });
    }
  }
  pins = next;
}

/** The tabs took the latest read of their files (they were reloaded from it). */
export function releaseDraftBases(tabIds: readonly string[]): void {
  const released = new Set(tabIds);
  for (const [path, pin] of pins) if (released.has(pin.tabId)) pins.delete(path);
}

/** The text the tab's draft rests on, or undefined when the page never saw the file. */
export function draftBaseOf(path: string, tabId: string | undefined): string | undefined {
  const normal = normalizeWatchPath(path);
  const pinned = pins.get(normal);
  return pinned && pinned.tabId === tabId ? pinned.text : texts.get(normal);
}
