import { GitNativeError } from "./errors";

/** Backslashes become "/", and runs of "/" one. */
export const normalizePosix = (path: string): string => path.replace(/\\/g, "/").replace(/\/{2,}/g, "/");

const escapes = (path: string) => new GitNativeError("PATH_ESCAPE", `Path escapes collection root: ${path}`, { path });

/** The only way the reader and writer form a path: a relative path under the root, or PATH_ESCAPE. */
export function resolveUnderRoot(root: string, relativePath: string, join: (...parts: string[]) => string): string {
  const base = normalizePosix(root).replace(/\/$/, "");
  const relative = normalizePosix(relativePath);
  if (relative.startsWith("/") || /^[A-Za-z]:/.test(relative)) {
    throw new GitNativeError("PATH_ESCAPE", `Absolute paths are not allowed: ${relativePath}`, { path: relativePath });
  }
  const segments = relative.split("/").filter((segment) => segment !== "");
  if (segments.includes("..")) throw escapes(relativePath);
  const joined = join(base, ...segments);
  const result = normalizePosix(joined);
  if (result !== base && !result.startsWith(`${base}/`)) throw escapes(relativePath);
  return joined;
}
