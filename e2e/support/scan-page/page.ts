// A page that runs one route scan through the scanner's own worker client and
// worker, its file access answered over loopback HTTP by the test's server
// (standing in for the host, whose test transport is HTTP too).
import type { ScanDirEntry, ScanFs, ScanProgress } from "../../../ui/scanner/core";
import { relativePath } from "../../../ui/scanner/core";
import { ScanClient } from "../../../ui/scanner/run";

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

async function runScan(projectPath: string) {
  const progress: ScanProgress[] = [];
  const outcome = await new ScanClient(undefined, httpFs).scan({ projectPath, onProgress: (event) => progress.push(event) });
  if (outcome.stale) throw new Error("the scan was replaced");
  return { result: outcome.result, progress };
}

(window as unknown as { runScan: typeof runScan }).runScan = runScan;
