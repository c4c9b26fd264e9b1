// The page of the scan benches. For the Python and Java benches
// (`runScanBench`): a scan and a rescan of the unchanged project through one
// of the scanner's own worker clients, as the app's scan dialog runs them,
// then the same rescan through a fresh client, whose new worker starts with
// empty caches. For the Node bench (`runNodeScanBench`): one scan, then a
// baseline that only fetches and parses the same files with bare
// @babel/parser in a worker. The page's frames are watched during each.
import { ask, httpScanFs } from "../../e2e/support/httpScanFs";
import { ScanClient } from "../../ui/scanner/run";
import { watchFrames } from "../scan-frames";

async function timedScan(client: ScanClient, projectPath: string) {
  const stop = watchFrames();
  const started = performance.now();
  const outcome = await client.scan({ projectPath });
  const ms = performance.now() - started;
  const frames = stop();
  if (outcome.stale) throw new Error("the scan was replaced");
  return { ms, frames, endpoints: outcome.result.endpoints.length, result: outcome.result };
}

async function run(projectPath: string) {
  const client = new ScanClient(undefined, httpScanFs);
  const scan = await timedScan(client, projectPath);
  const rescan = await timedScan(client, projectPath);
  client.dispose();
  const fresh = new ScanClient(undefined, httpScanFs);
  const freshRescan = await timedScan(fresh, projectPath);
  fresh.dispose();
  const maxGapMs = Math.max(scan.frames.maxGapMs, rescan.frames.maxGapMs, freshRescan.frames.maxGapMs);
  const longestTaskMs = Math.max(scan.frames.longestTaskMs, rescan.frames.longestTaskMs, freshRescan.frames.longestTaskMs);
  // What one copy of the result costs on this thread (after the scans, outside their watched frames):
  // taking it from the worker costs the page a part of that.
  const cloneStarted = performance.now();
  structuredClone(scan.result);
  const cloneMs = performance.now() - cloneStarted;
  return { scanMs: scan.ms, rescanMs: rescan.ms, freshRescanMs: freshRescan.ms, endpoints: scan.endpoints, again: rescan.endpoints, maxGapMs, longestTaskMs, cloneMs };
}

async function runNode(projectPath: string) {
  const scan = await timedScan(new ScanClient(undefined, httpScanFs), projectPath);
  const files = await ask<string[]>("list", projectPath);
  const stopBaseline = watchFrames();
  const baselineStarted = performance.now();
  const worker = new Worker(new URL("./babelBaseline.ts", import.meta.url), { type: "module" });
  const baseline = await new Promise<{ parsed: number; fetchMs: number; parseMs: number }>((resolve) => {
    worker.onmessage = (event: MessageEvent<{ parsed: number; fetchMs: number; parseMs: number }>) => resolve(event.data);
    worker.postMessage(files);
  });
  worker.terminate();
  const baselineMs = performance.now() - baselineStarted;
  return { scanMs: scan.ms, endpoints: scan.endpoints, warnings: scan.result.warnings, scanFrames: scan.frames, baselineMs, ...baseline, baselineFrames: stopBaseline() };
}

Object.assign(window, { runScanBench: run, runNodeScanBench: runNode });
