import type { ScanFs, ScanOptions, ScanResult } from "../core";
import type { FsOperation, PageToWorker } from "../protocol";
import { readWorkerMessage } from "../protocol";
import { DeclinedFileError, createLocalScanFs } from "./localScanFs";

export type ScanWorkerFactory = () => Worker;

const defaultFactory: ScanWorkerFactory = () => new Worker(new URL("../worker/scanWorker.ts", import.meta.url), { type: "module", name: "scan" });

/** A scan's outcome; `stale` when a later scan started before it ended, so its result is not to be shown. */
export type ScanOutcome = { run: number; stale: false; result: ScanResult } | { run: number; stale: true };

const failureText = (error: unknown) => (error instanceof Error ? error.message : String(error));

function answer(fs: ScanFs, op: FsOperation, path: string): Promise<unknown> {
  switch (op) {
    case "readFile":
      return fs.readFile(path);
    case "readDir":
      return fs.readDir(path);
    case "exists":
      return fs.exists(path);
  }
}

/**
 * Runs each scan in a worker of its own and answers the worker's file
 * requests through the host (or the file access given). Runs are numbered:
 * starting a scan ends the one before it, whose outcome is then marked
 * stale; so does aborting the signal given.
 */
export class ScanClient {
  private latestRun = 0;
  private stopCurrent: (() => void) | null = null;

  constructor(
    private readonly createWorker: ScanWorkerFactory = defaultFactory,
    private readonly createFs: () => ScanFs = createLocalScanFs,
  ) {}

  isLatest(run: number): boolean {
    return run === this.latestRun;
  }

  scan(options: ScanOptions, fs: ScanFs = this.createFs(), signal?: AbortSignal): Promise<ScanOutcome> {
    this.stopCurrent?.();
    const run = ++this.latestRun;
    const { onProgress, ...workerOptions } = options;
    if (signal?.aborted) return Promise.resolve({ run, stale: true });
    const worker = this.createWorker();

    return new Promise<ScanOutcome>((resolve, reject) => {
      let settled = false;
      const end = () => {
        settled = true;
        worker.terminate();
        signal?.removeEventListener("abort", stop);
        if (this.stopCurrent === stop) this.stopCurrent = null;
      };
      const stop = () => {
        if (settled) return;
        end();
        resolve({ run, stale: true });
      };
      this.stopCurrent = stop;
      signal?.addEventListener("abort", stop, { once: true });
      const post = (message: PageToWorker) => {
        if (!settled) worker.postMessage(message);
      };

      worker.addEventListener("message", (event: MessageEvent<unknown>) => {
        if (settled) return;
        const message = readWorkerMessage(event.data, run);
        if (!message) return;
        switch (message.type) {
          case "fs":
            answer(fs, message.op, message.path).then(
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
          case "result":
            end();
            resolve({ run, stale: false, result: message.result });
            return;
          case "failed":
            end();
            reject(new Error(message.error));
            return;
        }
      });
      worker.addEventListener("error", (event: ErrorEvent) => {
        if (settled) return;
        end();
        reject(new Error(event.message || "The scan worker stopped"));
      });
      post({ type: "scan", run, options: workerOptions });
    });
  }
}
