import type { IncomingMessage, ServerResponse } from "node:http";
import type { ScanProgress, ScanResult } from "../../ui/scanner/core";

export interface ScanPage {
  origin: string;
  close(): Promise<void>;
}

/** Builds the scan page and serves it and the files below `projectRoot` on 127.0.0.1. */
export function serveScanPage(projectRoot: string): Promise<ScanPage>;

export type ScanRun = { result: ScanResult; progress: ScanProgress[] };

/** Answers a page's `/fs/readFile`, `/fs/readDir` or `/fs/exists` request below `projectRoot`; false when `url` is no such request. */
export function answerProjectFileRequest(projectRoot: string, url: URL, response: ServerResponse<IncomingMessage>): boolean;

/** Serves a built page's files from `site`. */
export function serveBuiltPage(site: string, url: URL, response: ServerResponse<IncomingMessage>): void;
