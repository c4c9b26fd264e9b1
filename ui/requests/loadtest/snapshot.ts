import { emptyLoadTestMetrics, type BreakingPoint, type LoadTestErrorSample, type LoadTestMetrics, type LoadTestTimelinePoint } from "./metrics";
import type { SpikePhase } from "./schedule";

export type LoadTestPhase = "idle" | "running" | "stopping" | "completed" | "cancelled" | "failed";

export interface LoadTestRunSnapshot {
  phase: LoadTestPhase;
  /** Ms since the epoch; null in the store's idle record. */
  startedAt: number | null;
  elapsedMs: number;
  progressPct: number;
  /** The target VUs at that moment, not a count of busy loops. */
  currentVus: number;
  metrics: LoadTestMetrics;
  timeline: LoadTestTimelinePoint[];
  errors: LoadTestErrorSample[];
  breakingPoint: BreakingPoint | null;
  spikePhase: SpikePhase | null;
}

export function emptyLoadTestRun(): LoadTestRunSnapshot {
  return {
    phase: "idle",
    startedAt: null,
    elapsedMs: 0,
    progressPct: 0,
    currentVus: 0,
    metrics: emptyLoadTestMetrics(),
    timeline: [],
    errors: [],
    breakingPoint: null,
    spikePhase: null,
  };
}

export function isLoadTestActive(phase: LoadTestPhase): boolean {
  return phase === "running" || phase === "stopping";
}
