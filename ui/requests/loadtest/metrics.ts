import type { SpikePhase } from "./schedule";

export type LatencyBucketKey = "lt50" | "b50_100" | "b100_200" | "b200_500" | "b500_1000" | "gt1000";
export type LatencyBuckets = Record<LatencyBucketKey, number>;

export const LATENCY_BUCKET_KEYS: readonly LatencyBucketKey[] = ["lt50", "b50_100", "b100_200", "b200_500", "b500_1000", "gt1000"];
export const LATENCY_BUCKET_LABELS: Record<LatencyBucketKey, string> = {
  lt50: "<50ms",
  b50_100: "50-100ms",
  b100_200: "100-200ms",
  b200_500: "200-500ms",
  b500_1000: "500-1000ms",
  gt1000: ">1000ms",
};
const BUCKET_LIMITS: readonly [LatencyBucketKey, number][] = [
  ["lt50", 50],
  ["b50_100", 100],
  ["b100_200", 200],
  ["b200_500", 500],
  ["b500_1000", 1000],
];

export const MAX_ERROR_SAMPLES = 100;
export const ERROR_RATE_WINDOW_MS = 5000;
export const LEAST_WINDOW_REQUESTS = 20;
export const LATENCY_SAMPLE_SIZE = 5000;
export const MAX_TIMELINE_POINTS = 3600;
export const ERROR_MESSAGE_LENGTH = 240;

export interface LoadTestMetrics {
  totalRequests: number;
  errorCount: number;
  errorRatePct: number;
  avgMs: number;
  minMs: number;
  maxMs: number;
  p50Ms: number;
  p90Ms: number;
  p95Ms: number;
  p99Ms: number;
  throughputRps: number;
  statusCounts: Record<string, number>;
  buckets: LatencyBuckets;
  assertionPassCount: number;
  assertionFailCount: number;
  totalErrorSamples: number;
}

export interface LoadTestTimelinePoint {
  elapsedSec: number;
  vus: number;
  rps: number;
  avgMs: number;
  p95Ms: number;
  errors: number;
  phase?: SpikePhase;
}

export interface LoadTestErrorSample {
  atMs: number;
  status: number;
  message: string;
  latencyMs: number;
  vuId: number;
}

export interface BreakingPoint {
  atElapsedSec: number;
  errorRatePct: number;
  vus: number;
  reason: string;
}

export function emptyLatencyBuckets(): LatencyBuckets {
  return { lt50: 0, b50_100: 0, b100_200: 0, b200_500: 0, b500_1000: 0, gt1000: 0 };
}

export function latencyBucketOf(latencyMs: number): LatencyBucketKey {
  for (const [key, limit] of BUCKET_LIMITS) if (latencyMs < limit) return key;
  return "gt1000";
}

export function countLatencyBucket(buckets: LatencyBuckets, latencyMs: number): void {
  buckets[latencyBucketOf(latencyMs)] += 1;
}

export function emptyLoadTestMetrics(): LoadTestMetrics {
  return {
    totalRequests: 0,
    errorCount: 0,
    errorRatePct: 0,
    avgMs: 0,
    minMs: 0,
    maxMs: 0,
    p50Ms: 0,
    p90Ms: 0,
    p95Ms: 0,
    p99Ms: 0,
    throughputRps: 0,
    statusCounts: {},
    buckets: emptyLatencyBuckets(),
    assertionPassCount: 0,
    assertionFailCount: 0,
    totalErrorSamples: 0,
  };
}

/** The value nearest to `value` with one decimal place, a half going upward. */
export function roundToTenth(value: number): number {
  // Twelve significant digits take away the binary fuzz (1.45 × 10 = 14.499…).
  return Math.round(Number((value * 10).toPrecision(12))) / 10;
}

/** The nearest-rank percentile of an ascending list; 0 when empty. */
export function percentileOfSorted(sorted: readonly number[], percentile: number): number {
  const n = sorted.length;
  if (n === 0) return 0;
  if (n === 1) return sorted[0];
  const index = Math.ceil((percentile / 100) * n) - 1;
  return sorted[Math.min(n - 1, Math.max(0, index))];
}

export interface LatencyPercentiles {
  p50: number;
  p90: number;
  p95: number;
  p99: number;
}

/**
 * A uniform sample of every latency of a run (Algorithm R): the n-th latency
 * replaces a stored one with probability size/n, so a long run's percentiles
 * describe the whole run rather than its last few thousand requests.
 */
export class LatencyReservoir {
  readonly #size: number;
  readonly #random: () => number;
  readonly #values: number[] = [];
  #seen = 0;

  constructor(size = LATENCY_SAMPLE_SIZE, random: () => number = Math.random) {
    this.#size = size;
    this.#random = random;
  }

  offer(latencyMs: number): void {
    this.#seen += 1;
    if (this.#values.length < this.#size) {
      this.#values.push(latencyMs);
      return;
    }
    const slot = Math.floor(this.#random() * this.#seen);
    if (slot < this.#size) this.#values[slot] = latencyMs;
  }

  get length(): number {
    return this.#values.length;
  }

  percentiles(): LatencyPercentiles {
    const sorted = [...this.#values].sort((a, b) => a - b);
    return {
      p50: percentileOfSorted(sorted, 50),
      p90: percentileOfSorted(sorted, 90),
      p95: percentileOfSorted(sorted, 95),
      p99: percentileOfSorted(sorted, 99),
    };
  }
}

export interface WindowStats {
  count: number;
  errors: number;
  errorRatePct: number;
}

/** The results of the last five seconds, for the breaking-point watch. */
export class ErrorRateWindow {
  #times: number[] = [];
  #flags: boolean[] = [];
  #head = 0;
  #errors = 0;

  add(atMs: number, isError: boolean): void {
    this.#times.push(atMs);
    this.#flags.push(isError);
    if (isError) this.#errors += 1;
    this.prune(atMs);
  }

  /** Drops the events older than five seconds before `nowMs`; one exactly five seconds old stays. */
  prune(nowMs: number): void {
    const oldest = nowMs - ERROR_RATE_WINDOW_MS;
    while (this.#head < this.#times.length && this.#times[this.#head] < oldest) {
      if (this.#flags[this.#head]) this.#errors -= 1;
      this.#head += 1;
    }
    // Compacts now and then, so dropping from the front stays cheap at high rates.
    if (this.#head > 1024 && this.#head * 2 > this.#times.length) {
      this.#times = this.#times.slice(this.#head);
      this.#flags = this.#flags.slice(this.#head);
      this.#head = 0;
    }
  }

  stats(nowMs: number): WindowStats {
    this.prune(nowMs);
    const count = this.#times.length - this.#head;
    return { count, errors: this.#errors, errorRatePct: count === 0 ? 0 : (this.#errors / count) * 100 };
  }
}

export interface BreakingPointCheck {
  detected: boolean;
  reason: string;
}

export function detectBreakingPoint(
  errorRatePct: number,
  thresholdPct: number,
  windowCount: number,
  vus: number,
  leastWindowSize = LEAST_WINDOW_REQUESTS,
): BreakingPointCheck {
  if (windowCount < leastWindowSize || !(errorRatePct > thresholdPct)) return { detected: false, reason: "" };
  return {
    detected: true,
    reason: `Error rate ${roundToTenth(errorRatePct).toFixed(1)}% exceeded ${thresholdPct}% threshold at ${vus} VUs`,
  };
}
