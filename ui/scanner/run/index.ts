export { ScanClient } from "./scanClient";
export type { ScanOutcome, ScanWorkerFactory } from "./scanClient";
export { createLocalScanFs, MAX_SCAN_FILE_BYTES } from "./localScanFs";
export type { LocalScanFsOptions } from "./localScanFs";
