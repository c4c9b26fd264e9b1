// The file access of a scan page: every read asked of the loopback server
// (scan-site.mjs), as the page asks the host over its test transport.
import type { ScanDirEntry, ScanFileRead, ScanFs } from "../../ui/scanner/core";
import { relativePath } from "../../ui/scanner/core";

export async function ask<T>(op: string, path: string): Promise<T> {
  const response = await fetch(`/fs/${op}?path=${encodeURIComponent(path)}`);
  const answer = (await response.json()) as { ok: boolean; value: T; error?: string };
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

async function askFiles(paths: string[]): Promise<ScanFileRead[]> {
  const response = await fetch("/fs/readFiles", { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ paths }) });
  const answer = (await response.json()) as { ok: boolean; value: ScanFileRead[]; error?: string };
  if (answer.ok) return answer.value;
  // A refused call: each file answers for itself.
  return Promise.all(paths.map((path) => ask<string>("readFile", path).then((text) => ({ text }), (error: Error) => ({ error: error.message }))));
}

export const httpScanFs = (): ScanFs => ({
  readFile: (path) => ask<string>("readFile", path),
  readFiles: askFiles,
  readDir: (path) => ask<ScanDirEntry[]>("readDir", path),
  exists: (path) => ask<boolean>("exists", path),
  join: (...parts) => parts.join("/").replace(/\/{2,}/g, "/"),
  basename: (path) => path.slice(path.lastIndexOf("/") + 1),
  relative: relativePath,
});
