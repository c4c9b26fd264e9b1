/// <reference types="node" />
// Projects for scanner tests: one held in memory, one read from disk with
// Node's own file access. Tests only; the page reads through the host.
import { lstatSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { relativePath } from "./sourceFiles";
import type { ScanFs } from "./types";

const ROOT = "/project";

/** A project folder at /project holding the given files (relative path → text). */
export function memoryScanFs(files: Record<string, string>, root = ROOT): ScanFs & { reads: string[] } {
  const texts = new Map(Object.entries(files).map(([path, text]) => [`${root}/${path}`, text]));
  const folders = new Set<string>([root]);
  for (const path of texts.keys()) {
    for (let index = path.lastIndexOf("/"); index > root.length; index = path.lastIndexOf("/", index - 1)) folders.add(path.slice(0, index));
  }
  const reads: string[] = [];
  return {
    reads,
    async readFile(path) {
      reads.push(path);
      const text = texts.get(path);
      if (text === undefined) throw new Error(`ENOENT: no such file: ${path}`);
      return text;
    },
    async readDir(path) {
      if (!folders.has(path)) throw new Error(`ENOENT: no such directory: ${path}`);
      const names = new Map<string, boolean>();
      for (const candidate of [...texts.keys(), ...folders]) {
        if (!candidate.startsWith(`${path}/`)) continue;
        const rest = candidate.slice(path.length + 1);
        const name = rest.split("/")[0];
        names.set(name, (names.get(name) ?? false) || rest.includes("/") || folders.has(`${path}/${name}`));
      }
      return [...names].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([name, isDirectory]) => ({ name, isDirectory }));
    },
    exists: async (path) => texts.has(path) || folders.has(path),
    join: (...parts) => parts.join("/").replace(/\/{2,}/g, "/"),
    basename: (path) => path.slice(path.lastIndexOf("/") + 1),
    relative: relativePath,
  };
}

/** A project folder on disk, read with Node's file access; links are not followed. */
export function diskScanFs(): ScanFs {
  return {
    readFile: async (path) => readFileSync(path, "utf8"),
    readDir: async (path) =>
      readdirSync(path, { withFileTypes: true })
        .filter((entry) => !entry.isSymbolicLink())
        .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))
        .map((entry) => ({ name: entry.name, isDirectory: entry.isDirectory() })),
    exists: async (path) => {
      try {
        lstatSync(path);
        return true;
      } catch {
        return false;
      }
    },
    join: (...parts) => join(...parts),
    basename: (path) => path.slice(path.lastIndexOf("/") + 1),
    relative: relativePath,
  };
}

export const PROJECT_ROOT = ROOT;
