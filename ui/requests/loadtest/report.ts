import { loadTestTypeName, type LoadTestConfig } from "./config";
import { roundToTenth } from "./metrics";
import type { LoadTestRunSnapshot } from "./snapshot";

export function describeLoadTestVus(config: LoadTestConfig): string {
  switch (config.testType) {
    case "stress":
      return `${config.rampStartVus} → ${config.rampEndVus} (${config.rampCurve})`;
    case "spike":
      return `base ${config.spikeBaseVus} / peak ${config.spikePeakVus}`;
    case "chain":
      return "1 (sequential)";
    default:
      return String(config.virtualUsers);
  }
}

/** "200: 95, 500: 5" in numeric order of the codes; "—" when there are none. */
export function formatStatusCounts(statusCounts: Record<string, number>): string {
  const entries = Object.entries(statusCounts);
  if (entries.length === 0) return "—";
  return entries
    .sort(([a], [b]) => Number(a) - Number(b))
    .map(([code, count]) => `${code}: ${count}`)
    .join(", ");
}

/** The plain-text summary of a run that "Copy summary" puts on the clipboard. */
export function formatLoadTestReport(config: LoadTestConfig, run: LoadTestRunSnapshot): string {
  const m = run.metrics;
  const peak = Math.max(run.currentVus, ...run.timeline.map((point) => point.vus));
  const lines = [
    `Korvane API Test — ${loadTestTypeName(config.testType)}`,
    `Status: ${run.phase}`,
    `Method: ${config.method} ${config.url}`,
    `Configured duration: ${config.durationSec}s · Elapsed: ${roundToTenth(run.elapsedMs / 1000).toFixed(1)}s`,
    `VUs: ${describeLoadTestVus(config)} · Peak during run: ${peak}`,
    `Requests: ${m.totalRequests} · RPS: ${m.throughputRps} · Errors: ${m.errorCount} (${roundToTenth(m.errorRatePct).toFixed(1)}%)`,
    `Latency avg/p50/p95/p99: ${m.avgMs}/${m.p50Ms}/${m.p95Ms}/${m.p99Ms} ms`,
    `Status codes: ${formatStatusCounts(m.statusCounts)}`,
  ];
  if (config.testType === "assertions") {
    lines.push(
      `Assertions: ${m.assertionPassCount ?? 0} passed / ${m.assertionFailCount ?? 0} failed (expect ${config.expectedStatus}, ≤${config.maxLatencyMs}ms)`,
    );
  }
  const point = run.breakingPoint;
  if (point) lines.push(`Breaking point: ${point.atElapsedSec}s @ ${point.vus} VUs — ${point.reason}`);
  return lines.join("\n");
}
