// A page that runs one scan through the scanner's own worker client.
import { ScanClient } from "../../ui/scanner/run";
import type { ScanOptions } from "../../ui/scanner/core";
import { httpScanFs } from "../support/httpScanFs";

async function scan(options: ScanOptions) {
  const outcome = await new ScanClient(undefined, httpScanFs).scan(options);
  if (outcome.stale) throw new Error("the scan was replaced");
  return outcome.result;
}

(window as unknown as { runScan: typeof scan }).runScan = scan;
