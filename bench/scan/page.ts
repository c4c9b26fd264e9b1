// The bench page: runs one scan through the scanner's own worker client while
// a frame loop records the gaps between painted frames and an observer the
// page's long tasks, then a baseline that only fetches and parses the same
// files with bare @babel/parser in a worker.
import { ScanClient } from "../../ui/scanner/run";
import { ask, httpScanFs } from "../../e2e/support/httpScanFs";

function watchFrames() {
  const gaps: number[] = [];
  let last = performance.now();
  let running = true;
  const tick = (now: number) => {
    gaps.push(now - last);
    last = now;
    if (running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return () => {
    running = false;
    return gaps;
  };
}

/** The page's own long tasks (over 50 ms on its thread) while it runs; a frame gap without one is the machine's. */
function watchLongTasks() {
  const durations: number[] = [];
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) durations.push(entry.duration);
  });
  observer.observe({ type: "longtask", buffered: false });
  return () => {
    for (const entry of observer.takeRecords()) durations.push(entry.duration);
    observer.disconnect();
    return { longTasks: durations.length, longestTaskMs: Math.max(0, ...durations), longTaskMs: durations.reduce((sum, value) => sum + value, 0) };
  };
}

const summary = (gaps: number[]) => {
  const sorted = [...gaps].sort((a, b) => a - b);
  return { frames: gaps.length, maxGapMs: sorted.at(-1) ?? 0, p99GapMs: sorted[Math.floor(sorted.length * 0.99)] ?? 0 };
};

async function run(projectPath: string) {
  const stop = watchFrames();
  const stopTasks = watchLongTasks();
  const started = performance.now();
  const outcome = await new ScanClient(undefined, httpScanFs).scan({ projectPath });
  const scanMs = performance.now() - started;
  const scanFrames = { ...summary(stop()), ...stopTasks() };
  if (outcome.stale) throw new Error("the scan was replaced");

  const files = await ask<string[]>("list", projectPath);
  const stopBaseline = watchFrames();
  const stopBaselineTasks = watchLongTasks();
  const baselineStarted = performance.now();
  const worker = new Worker(new URL("./baselineWorker.ts", import.meta.url), { type: "module" });
  const baseline = await new Promise<{ parsed: number; fetchMs: number; parseMs: number }>((resolve) => {
    worker.onmessage = (event: MessageEvent<{ parsed: number; fetchMs: number; parseMs: number }>) => resolve(event.data);
    worker.postMessage(files);
  });
  worker.terminate();
  const baselineMs = performance.now() - baselineStarted;
  return { scanMs, endpoints: outcome.result.endpoints.length, warnings: outcome.result.warnings, scanFrames, baselineMs, ...baseline, baselineFrames: { ...summary(stopBaseline()), ...stopBaselineTasks() } };
}

(window as unknown as { runScanBench: typeof run }).runScanBench = run;
