import { DeclinedFileError } from "../core";
import type { ScanExistence, ScanFileRead, ScanFs, ScanOptions, ScanResult } from "../core";
import type { FsOperation, PageToWorker, WorkerMessage } from "../protocol";
import { readWorkerMessage } from "../protocol";
import { createLocalScanFs } from "./localScanFs";

export type ScanWorkerFactory = () => Worker;

const defaultFactory: ScanWorkerFactory = () => new Worker(new URL("../worker/scanWorker.ts", import.meta.url), { type: "module", name: "scan" });

/** A scan's outcome; `stale` when a later scan started before it ended, so its result is not to be shown. */
export type ScanOutcome = { run: number; stale: false; result: ScanResult } | { run: number; stale: true };

const failureText = (error: unknown) => (error instanceof Error ? error.message : String(error));

const readOne = (fs: ScanFs, path: string): Promise<ScanFileRead> =>
  fs.readFile(path).then(
    (text) => ({ text }),
    (error: unknown) => ({ error: failureText(error), ...(error instanceof DeclinedFileError ? { notice: error.notice } : {}) }),
  );

const checkOne = (fs: ScanFs, path: string): Promise<ScanExistence> => fs.exists(path).catch((error: unknown) => ({ error: failureText(error) }));

function answer(fs: ScanFs, request: Extract<WorkerMessage, { type: "fs" }>): Promise<unknown> {
  if (request.op === "readFiles") return fs.readFiles ? fs.readFiles(request.paths) : Promise.all(request.paths.map((path) => readOne(fs, path)));
  if (request.op === "existsMany") return fs.existsMany ? fs.existsMany(request.paths) : Promise.all(request.paths.map((path) => checkOne(fs, path)));
  const op: FsOperation = request.op;
  switch (op) {
    case "readFile":
      return fs.readFile(request.path);
    case "readDir":
      return fs.readDir(request.path);
    case "exists":
      return fs.exists(request.path);
  }
}

/**
 * Runs scans in a worker and answers the worker's file requests through the
 * host (or the file access given). The worker outlives a scan, so its parse
 * caches serve the next one. It is ended, and a fresh one made for the next
 * scan, when a scan is replaced or cancelled before its end (it may be stuck
 * in a parse) and when the worker itself breaks. Runs are numbered: starting a scan ends the
 * one before it, whose outcome is then marked stale; so does aborting the
 * signal given.
 */
export class ScanClient {
  private latestRun = 0;
  private stopCurrent: (() => void) | null = null;
  private worker: Worker | null = null;

  constructor(
    private readonly createWorker: ScanWorkerFactory = defaultFactory,
    /** The file access of a scan; by default the host's, kept to the scanned folder. */
    private readonly createFs: (options: ScanOptions) => ScanFs = (options) => createLocalScanFs({ root: options.projectPath }),
  ) {}

  isLatest(run: number): boolean {
    return run === this.latestRun;
  }

  /** Ends the worker; the next scan starts a fresh one. */
  dispose(): void {
    this.stopCurrent?.();
    this.dropWorker();
  }

  private dropWorker(): void {
    this.worker?.terminate();
    this.worker = null;
  }

  scan(options: ScanOptions, fs: ScanFs = this.createFs(options), signal?: AbortSignal): Promise<ScanOutcome> {
    this.stopCurrent?.();
    const run = ++this.latestRun;
    const { onProgress, ...workerOptions } = options;
    if (signal?.aborted) return Promise.resolve({ run, stale: true });
    const worker = (this.worker ??= this.createWorker());

    return new Promise<ScanOutcome>((resolve, reject) => {
      let settled = false;
      // The result's endpoints come in parts before the result itself.
      const received: ScanResult["endpoints"] = [];
      const end = (keepWorker: boolean) => {
        settled = true;
        worker.removeEventListener("message", onMessage);
        worker.removeEventListener("error", onError);
        signal?.removeEventListener("abort", stop);
        if (this.stopCurrent === stop) this.stopCurrent = null;
        if (!keepWorker && this.worker === worker) this.dropWorker();
      };
      const stop = () => {
        if (settled) return;
        end(false);
        resolve({ run, stale: true });
      };
      this.stopCurrent = stop;
      signal?.addEventListener("abort", stop, { once: true });
      const post = (message: PageToWorker) => {
        if (!settled) worker.postMessage(message);
      };

      const onMessage = (event: MessageEvent<unknown>) => {
        if (settled) return;
        const message = readWorkerMessage(event.data, run);
        if (!message) return;
        switch (message.type) {
          case "fs":
            answer(fs, message).then(
              (value) => post({ type: "fs-reply", run, call: message.call, ok: true, value }),
              (error: unknown) =>
                post({
                  type: "fs-reply",
                  run,
                  call: message.call,
                  ok: false,
                  error: failureText(error),
                  ...(error instanceof DeclinedFileError ? { notice: error.notice } : {}),
                }),
            );
            return;
          case "progress":
            onProgress?.(message.progress);
            return;
          case "endpoints":
            received.push(...message.endpoints);
            return;
          case "result":
            end(true);
            resolve({ run, stale: false, result: { ...message.result, endpoints: [...received, ...message.result.endpoints] } });
            return;
          case "failed":
            end(true);
            reject(new Error(message.error));
            return;
        }
      };
      const onError = (event: ErrorEvent) => {
        if (settled) return;
        end(false);
        reject(new Error(event.message || "The scan worker stopped"));
      };
      worker.addEventListener("message", onMessage);
      worker.addEventListener("error", onError);
      post({ type: "scan", run, options: workerOptions });
    });
  }
}
