// A page that runs one route scan through the scanner's own worker client and
// worker, its file access answered over loopback HTTP by the test's server.
import type { ScanProgress } from "../../../ui/scanner/core";
import { ScanClient } from "../../../ui/scanner/run";
import { httpScanFs } from "../httpScanFs";

async function runScan(projectPath: string) {
  const progress: ScanProgress[] = [];
  const outcome = await new ScanClient(undefined, httpScanFs).scan({ projectPath, onProgress: (event) => progress.push(event) });
  if (outcome.stale) throw new Error("the scan was replaced");
  return { result: outcome.result, progress };
}

(window as unknown as { runScan: typeof runScan }).runScan = runScan;
