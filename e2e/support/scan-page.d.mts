import type { ScanProgress, ScanResult } from "../../ui/scanner/core";

export interface ScanPage {
  origin: string;
  close(): Promise<void>;
}

/** Builds the scan page and serves it and the files below `projectRoot` on 127.0.0.1. */
export function serveScanPage(projectRoot: string): Promise<ScanPage>;

export type ScanRun = { result: ScanResult; progress: ScanProgress[] };
