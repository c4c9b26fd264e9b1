import type { PageToWorker, WorkerToPage } from "../protocol";
import { scanProject } from "../scan";
import { createProxyScanFs } from "./proxyScanFs";

export interface WorkerScope {
  postMessage(message: WorkerToPage): void;
  addEventListener(type: "message", listener: (event: MessageEvent<PageToWorker>) => void): void;
}

/** Answers the first scan request the page sends, asking the page for every file it reads. */
export function serveScan(scope: WorkerScope): void {
  const pending = new Map<number, { resolve(value: unknown): void; reject(error: Error): void }>();
  // Files the page declined to read (too large, a link), told once in the result.
  const notices: string[] = [];
  let nextCall = 0;
  let started = false;

  scope.addEventListener("message", (event) => {
    const message = event.data;
    if (message?.type === "fs-reply") {
      const waiting = pending.get(message.call);
      pending.delete(message.call);
      if (!waiting) return;
      if (message.ok) {
        waiting.resolve(message.value);
      } else {
        if (message.notice !== undefined) notices.push(message.notice);
        waiting.reject(new Error(message.error));
      }
      return;
    }
    if (message?.type !== "scan" || started) return;
    started = true;
    const run = message.run;
    const fs = createProxyScanFs(
      (op, path) =>
        new Promise((resolve, reject) => {
          const call = ++nextCall;
          pending.set(call, { resolve, reject });
          scope.postMessage({ type: "fs", run, call, op, path });
        }),
      notices,
    );
    scanProject(fs, { ...message.options, onProgress: (progress) => scope.postMessage({ type: "progress", run, progress }) }).then(
      (result) => scope.postMessage({ type: "result", run, result }),
      (error: unknown) => scope.postMessage({ type: "failed", run, error: error instanceof Error ? error.message : String(error) }),
    );
  });
}
