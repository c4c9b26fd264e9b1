import type { LoadTestConfig, RampCurve } from "./config";

export type SpikePhase = "pre" | "spike" | "recovery";

export const MAX_LOAD_TEST_VUS = 500;
export const MAX_IN_FLIGHT_LIMIT = 100;

export interface LoadTestWorkerPlan {
  maxVus: number;
  workerCount: number;
  maxInFlight: number;
}

export interface TargetVus {
  vus: number;
  phase: SpikePhase | null;
}

const STEPS = 10;

/** VUs at a fraction of the run along a ramp from `start` to `end`. */
export function rampVusAt(fraction: number, start: number, end: number, curve: RampCurve): number {
  const x = Math.min(1, Math.max(0, fraction));
  const lo = Math.max(1, Math.floor(start));
  const hi = Math.max(lo, Math.floor(end));
  if (x <= 0) return lo;
  if (x >= 1) return hi;
  let share = x;
  if (curve === "stepped") share = Math.min(STEPS - 1, Math.floor(STEPS * x)) / (STEPS - 1);
  else if (curve === "exponential") share = (Math.exp(3 * x) - 1) / (Math.exp(3) - 1);
  return Math.round(lo + (hi - lo) * share);
}

export function spikePhaseAt(elapsedSec: number, durationSec: number, spikeDurationSec: number, recoveryDurationSec: number): SpikePhase {
  const spike = Math.max(1, spikeDurationSec);
  const recovery = Math.max(1, recoveryDurationSec);
  const total = Math.max(spike + recovery + 1, durationSec);
  const pre = Math.max(1, total - spike - recovery);
  if (elapsedSec < pre) return "pre";
  if (elapsedSec < pre + spike) return "spike";
  return "recovery";
}

export function spikeVusFor(phase: SpikePhase, baseVus: number, peakVus: number): number {
  return Math.max(1, Math.floor(phase === "spike" ? peakVus : baseVus));
}

/** The VUs the test type asks for at `elapsedSec` into the run, and the spike phase of a spike test. */
export function targetVusAt(config: LoadTestConfig, elapsedSec: number): TargetVus {
  const fraction = config.durationSec > 0 ? elapsedSec / config.durationSec : 1;
  switch (config.testType) {
    case "chain":
      return { vus: 1, phase: null };
    case "stress":
      return { vus: Math.min(MAX_LOAD_TEST_VUS, rampVusAt(fraction, config.rampStartVus, config.rampEndVus, config.rampCurve)), phase: null };
    case "spike": {
      const phase = spikePhaseAt(elapsedSec, config.durationSec, config.spikeDurationSec, config.recoveryDurationSec);
      return { vus: spikeVusFor(phase, config.spikeBaseVus, config.spikePeakVus), phase };
    }
    default:
      return { vus: Math.min(MAX_LOAD_TEST_VUS, Math.max(1, config.virtualUsers)), phase: null };
  }
}

export function planLoadTestWorkers(config: LoadTestConfig): LoadTestWorkerPlan {
  let peak: number;
  if (config.testType === "stress") peak = Math.max(config.rampStartVus, config.rampEndVus, 1);
  else if (config.testType === "spike") peak = Math.max(config.spikeBaseVus, config.spikePeakVus, 1);
  else if (config.testType === "chain") peak = 1;
  else peak = Math.max(1, config.virtualUsers);
  const maxVus = Math.min(MAX_LOAD_TEST_VUS, Math.floor(peak));
  const concurrency = config.maxConcurrency || 50;
  return { maxVus, workerCount: maxVus, maxInFlight: Math.min(MAX_IN_FLIGHT_LIMIT, Math.max(1, Math.floor(concurrency))) };
}

export function loadTestProgressPct(elapsedMs: number, durationSec: number): number {
  if (durationSec <= 0) return 0;
  return Math.min(100, Math.max(0, (elapsedMs / (durationSec * 1000)) * 100));
}
