// The program's own writes into a project folder, marked for a short time so
// that the watcher does not answer them with a reload.

export const SELF_WRITE_TTL_MS = 1_500;

const marks = new Map<string, number>();

/** Backslashes become slashes, and each run of slashes one slash. */
export const normalizeWatchPath = (path: string): string => path.replace(/\\/g, "/").replace(/\/{2,}/g, "/");

export function markSelfWrite(paths: string | readonly string[], ttlMs = SELF_WRITE_TTL_MS): void {
  const expiry = Date.now() + ttlMs;
  for (const path of typeof paths === "string" ? [paths] : paths) {
    if (path !== "") marks.set(normalizeWatchPath(path), expiry);
  }
}

/** Whether the path is marked at `now`; a mark found expired is dropped. */
export function isSelfWrite(path: string, now = Date.now()): boolean {
  const key = normalizeWatchPath(path);
  const expiry = marks.get(key);
  if (expiry === undefined) return false;
  if (expiry <= now) {
    marks.delete(key);
    return false;
  }
  return true;
}

export function anySelfWrite(paths: readonly string[], now = Date.now()): boolean {
  // Every path is asked, so each expired mark among them is dropped.
  return paths.map((path) => isSelfWrite(path, now)).includes(true);
}
