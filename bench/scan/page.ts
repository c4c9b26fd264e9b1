// The bench page: runs one scan through the scanner's own worker client while
// a frame loop records the gaps between painted frames and an observer the
// page's long tasks, then a baseline that only fetches and parses the same
// files with bare @babel/parser in a worker.
import { ScanClient } from "../../ui/scanner/run";
import { ask, httpScanFs } from "../../e2e/support/httpScanFs";
import { watchFrames } from "../scan-frames";

async function run(projectPath: string) {
  const stop = watchFrames();
  const started = performance.now();
  const outcome = await new ScanClient(undefined, httpScanFs).scan({ projectPath });
  const scanMs = performance.now() - started;
  const scanFrames = stop();
  if (outcome.stale) throw new Error("the scan was replaced");

  const files = await ask<string[]>("list", projectPath);
  const stopBaseline = watchFrames();
  const baselineStarted = performance.now();
  const worker = new Worker(new URL("./baselineWorker.ts", import.meta.url), { type: "module" });
  const baseline = await new Promise<{ parsed: number; fetchMs: number; parseMs: number }>((resolve) => {
    worker.onmessage = (event: MessageEvent<{ parsed: number; fetchMs: number; parseMs: number }>) => resolve(event.data);
    worker.postMessage(files);
  });
  worker.terminate();
  const baselineMs = performance.now() - baselineStarted;
  return { scanMs, endpoints: outcome.result.endpoints.length, warnings: outcome.result.warnings, scanFrames, baselineMs, ...baseline, baselineFrames: stopBaseline() };
}

(window as unknown as { runScanBench: typeof run }).runScanBench = run;
