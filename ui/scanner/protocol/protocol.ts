import type { ScanOptions, ScanProgress, ScanResult, ScannedEndpoint } from "../core";

/** The file operations on one path the worker asks the page for. */
export type FsOperation = "readFile" | "readDir" | "exists";

/** The most paths one batched read or check asks for, as the host's batch calls take them. */
export const LARGEST_READ_BATCH = 512;

/**
 * The most endpoints one message hands to the page. A result of thousands
 * taken in one message holds the page's thread for a frame or more while it
 * is copied in; in parts, frames are drawn between them. Each part travels
 * as JSON text: the page reads that several times faster than the same
 * records copied in as objects.
 */
export const ENDPOINTS_PER_MESSAGE = 500;

/** What the page may pass to a scan in the worker: the options without the callback. */
export type WorkerScanOptions = Omit<ScanOptions, "onProgress">;

export type PageToWorker =
  | { type: "scan"; run: number; options: WorkerScanOptions }
  | { type: "fs-reply"; run: number; call: number; ok: true; value: unknown }
  | { type: "fs-reply"; run: number; call: number; ok: false; error: string; notice?: string };

export type WorkerToPage =
  | { type: "fs"; run: number; call: number; op: FsOperation; path: string }
  | { type: "fs"; run: number; call: number; op: "readFiles"; paths: string[] }
  | { type: "fs"; run: number; call: number; op: "existsMany"; paths: string[] }
  | { type: "progress"; run: number; progress: ScanProgress }
  /** A part of the result's endpoints, as the JSON text of their list; the result that follows holds none. */
  | { type: "endpoints"; run: number; json: string }
  | { type: "result"; run: number; result: ScanResult }
  | { type: "failed"; run: number; error: string };

/** A worker's message as the page reads it: a part of endpoints comes as the list its text holds. */
export type WorkerMessage = Exclude<WorkerToPage, { type: "endpoints" }> | { type: "endpoints"; run: number; endpoints: ScannedEndpoint[] };

function endpointList(json: unknown): ScannedEndpoint[] | undefined {
  if (typeof json !== "string") return undefined;
  try {
    const list: unknown = JSON.parse(json);
    return Array.isArray(list) ? (list as ScannedEndpoint[]) : undefined;
  } catch {
    return undefined;
  }
}

const FS_OPERATIONS = new Set<string>(["readFile", "readDir", "exists"]);
const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null;
const isPathBatch = (value: unknown): value is string[] =>
  Array.isArray(value) && value.length > 0 && value.length <= LARGEST_READ_BATCH && value.every((path) => typeof path === "string");

/**
 * A worker's message when it is well formed and of the given run; anything
 * else is dropped. The worker parses files someone else wrote, so its
 * messages are checked before the page acts on them.
 */
export function readWorkerMessage(data: unknown, run: number): WorkerMessage | undefined {
  if (!isRecord(data) || data.run !== run) return undefined;
  switch (data.type) {
    case "fs":
      if (!Number.isInteger(data.call)) return undefined;
      if (data.op === "readFiles" || data.op === "existsMany") return isPathBatch(data.paths) ? (data as WorkerMessage) : undefined;
      return typeof data.op === "string" && FS_OPERATIONS.has(data.op) && typeof data.path === "string" ? (data as WorkerMessage) : undefined;
    case "progress":
      return isRecord(data.progress) && typeof data.progress.stage === "string" && typeof data.progress.message === "string" && typeof data.progress.percent === "number"
        ? (data as WorkerMessage)
        : undefined;
    case "endpoints": {
      const endpoints = endpointList(data.json);
      return endpoints && { type: "endpoints", run, endpoints };
    }
    case "result":
      return isRecord(data.result) && Array.isArray(data.result.endpoints) && Array.isArray(data.result.warnings) ? (data as WorkerMessage) : undefined;
    case "failed":
      return typeof data.error === "string" ? (data as WorkerMessage) : undefined;
    default:
      return undefined;
  }
}
