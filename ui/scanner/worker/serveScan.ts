import type { ScanExistence, ScanFileRead } from "../core";
import type { FsOperation, PageToWorker, WorkerToPage } from "../protocol";
import { ENDPOINTS_PER_MESSAGE } from "../protocol";
import { clearParseCache } from "../node";
import { scanProject } from "../scan";
import { createProxyScanFs } from "./proxyScanFs";

export interface WorkerScope {
  postMessage(message: WorkerToPage): void;
  addEventListener(type: "message", listener: (event: MessageEvent<PageToWorker>) => void): void;
}

/**
 * Answers the page's scan requests, one after another for as long as the
 * worker lives, so the parse caches serve later scans of the same project.
 * Each scan asks the page for every file it reads, with file access and
 * notices of its own: a file read in one scan is read afresh in the next.
 */
export function serveScan(scope: WorkerScope): void {
  const pending = new Map<number, { resolve(value: unknown): void; reject(error: Error): void }>();
  let nextCall = 0;

  scope.addEventListener("message", (event) => {
    const message = event.data;
    if (message?.type === "fs-reply") {
      const waiting = pending.get(message.call);
      pending.delete(message.call);
      if (!waiting) return;
      if (message.ok) waiting.resolve(message.value);
      else waiting.reject(new Error(message.error));
      return;
    }
    if (message?.type !== "scan") return;
    const run = message.run;
    const call = (request: { op: FsOperation; path: string } | { op: "readFiles" | "existsMany"; paths: string[] }) =>
      new Promise<unknown>((resolve, reject) => {
        const id = ++nextCall;
        pending.set(id, { resolve, reject });
        scope.postMessage({ type: "fs", run, call: id, ...request });
      });
    // Files the page declined to read (too large), told once in the result.
    const notices: string[] = [];
    const fs = createProxyScanFs(
      (op, path) => call({ op, path }),
      notices,
      (paths) => call({ op: "readFiles", paths }) as Promise<ScanFileRead[]>,
      (paths) => call({ op: "existsMany", paths }) as Promise<ScanExistence[]>,
    );
    // The JavaScript trees, many times the size of their texts and bounded
    // only by count, serve one scan; the Python cache, bounded by the length
    // of its texts, is what later scans reuse.
    const release = () => clearParseCache();
    scanProject(fs, { ...message.options, onProgress: (progress) => scope.postMessage({ type: "progress", run, progress }) })
      .finally(release)
      .then(
        (result) => {
          // The endpoints go first, in parts; the result that ends the scan follows without them.
          const { endpoints } = result;
          for (let sent = 0; sent < endpoints.length; sent += ENDPOINTS_PER_MESSAGE) {
            scope.postMessage({ type: "endpoints", run, json: JSON.stringify(endpoints.slice(sent, sent + ENDPOINTS_PER_MESSAGE)) });
          }
          scope.postMessage({ type: "result", run, result: { ...result, endpoints: [] } });
        },
        (error: unknown) => scope.postMessage({ type: "failed", run, error: error instanceof Error ? error.message : String(error) }),
      );
  });
}
