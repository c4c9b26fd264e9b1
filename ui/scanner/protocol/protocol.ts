import type { ScanOptions, ScanProgress, ScanResult } from "../core";

/** The file operations the worker asks the page for. */
export type FsOperation = "readFile" | "readDir" | "exists";

/** What the page may pass to a scan in the worker: the options without the callback. */
export type WorkerScanOptions = Omit<ScanOptions, "onProgress">;

export type PageToWorker =
  | { type: "scan"; run: number; options: WorkerScanOptions }
  | { type: "fs-reply"; run: number; call: number; ok: true; value: unknown }
  | { type: "fs-reply"; run: number; call: number; ok: false; error: string; notice?: string };

export type WorkerToPage =
  | { type: "fs"; run: number; call: number; op: FsOperation; path: string }
  | { type: "progress"; run: number; progress: ScanProgress }
  | { type: "result"; run: number; result: ScanResult }
  | { type: "failed"; run: number; error: string };

const FS_OPERATIONS = new Set<string>(["readFile", "readDir", "exists"]);
const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null;

/**
 * A worker's message when it is well formed and of the given run; anything
 * else is dropped. The worker parses files someone else wrote, so its
 * messages are checked before the page acts on them.
 */
export function readWorkerMessage(data: unknown, run: number): WorkerToPage | undefined {
  if (!isRecord(data) || data.run !== run) return undefined;
  switch (data.type) {
    case "fs":
      return Number.isInteger(data.call) && typeof data.op === "string" && FS_OPERATIONS.has(data.op) && typeof data.path === "string"
        ? (data as WorkerToPage)
        : undefined;
    case "progress":
      return isRecord(data.progress) && typeof data.progress.stage === "string" && typeof data.progress.message === "string" && typeof data.progress.percent === "number"
        ? (data as WorkerToPage)
        : undefined;
    case "result":
      return isRecord(data.result) && Array.isArray(data.result.endpoints) && Array.isArray(data.result.warnings) ? (data as WorkerToPage) : undefined;
    case "failed":
      return typeof data.error === "string" ? (data as WorkerToPage) : undefined;
    default:
      return undefined;
  }
}
