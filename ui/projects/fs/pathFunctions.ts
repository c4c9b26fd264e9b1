import { normalizePosix } from "../format";

const isAbsoluteStart = (part: string) => part.startsWith("/") || /^[A-Za-z]:[\\/]/.test(part) || part.startsWith("\\\\");

/** Joins path parts with "/"; a drive or root of the first part is kept. */
export function join(...parts: Array<string | null | undefined>): string {
  const given = parts.filter((part): part is string => typeof part === "string" && part !== "");
  if (given.length === 0) return "";
  const absolute = isAbsoluteStart(given[0]!);
  const cleaned = given
    .map((part, index) => {
      const normal = normalizePosix(part);
      return index === 0 ? normal.replace(/\/$/, "") : normal.replace(/^\/+|\/+$/g, "");
    })
    .filter((part) => part !== "");
  const result = cleaned.join("/");
  if (absolute && !result.startsWith("/") && !/^[A-Za-z]:/.test(result)) return `/${result}`;
  return result;
}

export function basename(path: string): string {
  const segments = normalizePosix(path).split("/").filter((segment) => segment !== "");
  return segments.at(-1) ?? "";
}

export function dirname(path: string): string {
  const normal = normalizePosix(path);
  const slash = normal.lastIndexOf("/");
  if (slash <= 0) {
    if (/^[A-Za-z]:$/.test(normal)) return normal;
    return normal.startsWith("/") ? "/" : "";
  }
  const parent = normal.slice(0, slash);
  return /^[A-Za-z]:$/.test(parent) ? `${parent}/` : parent;
}

export function relative(from: string, to: string): string {
  const split = (path: string) => normalizePosix(path).split("/").filter((segment) => segment !== "");
  const a = split(from);
  const b = split(to);
  let shared = 0;
  while (shared < a.length && shared < b.length && a[shared] === b[shared]) shared += 1;
  const result = [...a.slice(shared).map(() => ".."), ...b.slice(shared)].join("/");
  return result === "" ? "." : result;
}
