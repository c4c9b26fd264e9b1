// The file access of a scan page: every read asked of the loopback server
// (scan-site.mjs), as the page asks the host over its test transport.
import type { ScanDirEntry, ScanExistence, ScanFileRead, ScanFs } from "../../ui/scanner/core";
import { relativePath } from "../../ui/scanner/core";

export async function ask<T>(op: string, path: string): Promise<T> {
  const response = await fetch(`/fs/${op}?path=${encodeURIComponent(path)}`);
  const answer = (await response.json()) as { ok: boolean; value: T; error?: string };
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

async function askMany<T>(op: string, paths: string[], alone: (path: string) => Promise<T>): Promise<T[]> {
  const response = await fetch(`/fs/${op}`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ paths }) });
  const answer = (await response.json()) as { ok: boolean; value: T[]; error?: string };
  if (answer.ok) return answer.value;
  // A refused call: each path answers for itself.
  return Promise.all(paths.map(alone));
}

const askFiles = (paths: string[]) =>
  askMany<ScanFileRead>("readFiles", paths, (path) => ask<string>("readFile", path).then((text) => ({ text }), (error: Error) => ({ error: error.message })));

const askExistence = (paths: string[]) =>
  askMany<ScanExistence>("existsMany", paths, (path) => ask<boolean>("exists", path).catch((error: Error) => ({ error: error.message })));

export const httpScanFs = (): ScanFs => ({
  readFile: (path) => ask<string>("readFile", path),
  readFiles: askFiles,
  readDir: (path) => ask<ScanDirEntry[]>("readDir", path),
  exists: (path) => ask<boolean>("exists", path),
  existsMany: askExistence,
  join: (...parts) => parts.join("/").replace(/\/{2,}/g, "/"),
  basename: (path) => path.slice(path.lastIndexOf("/") + 1),
  relative: relativePath,
});
