// A page that runs one scan through the scanner's own worker client, its
// file reads answered over loopback HTTP as the test transport carries host calls.
import { ScanClient } from "../../ui/scanner/run";
import type { ScanDirEntry, ScanFs, ScanOptions } from "../../ui/scanner/core";
import { relativePath } from "../../ui/scanner/core";

async function ask<T>(op: string, path: string): Promise<T> {
  const response = await fetch(`/fs/${op}?path=${encodeURIComponent(path)}`);
  const answer = (await response.json()) as { ok: boolean; value: T; error?: string };
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

const httpFs = (): ScanFs => ({
  readFile: (path) => ask<string>("readFile", path),
  readDir: (path) => ask<ScanDirEntry[]>("readDir", path),
  exists: (path) => ask<boolean>("exists", path),
  join: (...parts) => parts.join("/").replace(/\/{2,}/g, "/"),
  basename: (path) => path.slice(path.lastIndexOf("/") + 1),
  relative: relativePath,
});

async function scan(options: ScanOptions) {
  const outcome = await new ScanClient(undefined, httpFs).scan(options);
  if (outcome.stale) throw new Error("the scan was replaced");
  return outcome.result;
}

(window as unknown as { runScan: typeof scan }).runScan = scan;
