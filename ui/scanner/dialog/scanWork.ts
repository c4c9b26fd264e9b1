// What a scan runs, loaded with the first scan rather than with the boot
// script: the hosted scan and its client, and the scan worker's client.
import type { ScanFs, ScanOptions } from "../core";
import { ScanClient, type ScanOutcome } from "../run";

export { describeScanError, scanGitHubRepository } from "../remote";
export { createLocalScanFs } from "../run";

let client: ScanClient | null = null;
const scanClient = () => (client ??= new ScanClient());

// Every scan parses in the worker: over the host's files, or over the files a hosted scan downloaded.
export function scanInWorker(fs: ScanFs, options: ScanOptions, signal: AbortSignal): Promise<ScanOutcome> {
  return scanClient().scan(options, fs, signal);
}
