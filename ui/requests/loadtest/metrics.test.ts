// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ErrorRateWindow, LatencyReservoir, detectBreakingPoint, latencyBucketOf, percentileOfSorted, roundToTenth } from "./metrics";

describe("latency figures", () => {
  it.each<[number, string]>([
    [0, "lt50"],
    [49.99, "lt50"],
    [50, "b50_100"],
    [99.5, "b50_100"],
    [100, "b100_200"],
    [499.9, "b200_500"],
    [500, "b500_1000"],
    [999.99, "b500_1000"],
    [1000, "gt1000"],
  ])("a latency of %s ms falls into %s", (latency, bucket) => {
    expect(latencyBucketOf(latency)).toBe(bucket);
  });

  it("takes nearest-rank percentiles: of 20 values p50 is the 10th, p90 the 18th, p95 the 19th, p99 the last", () => {
    const twenty = Array.from({ length: 20 }, (_, i) => i + 1);
    expect([50, 90, 95, 99].map((p) => percentileOfSorted(twenty, p))).toEqual([10, 18, 19, 20]);
    expect(percentileOfSorted([], 95)).toBe(0);
    expect(percentileOfSorted([7], 1)).toBe(7);
  });

  it("rounds to one decimal place with halves going upward", () => {
    expect([0.25, 1.45, 2.349, 5, 0.05].map(roundToTenth)).toEqual([0.3, 1.5, 2.3, 5, 0.1]);
  });

  it("keeps a long run's early latencies in its sample, so p50 describes the whole run", () => {
    // A seeded generator keeps the draw the same from run to run.
    let seed = 42;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    const reservoir = new LatencyReservoir(5000, random);
    // 60,000 fast requests, then 20,000 slow ones: the slow quarter must not own the median.
    for (let i = 0; i < 60000; i += 1) reservoir.offer(10);
    for (let i = 0; i < 20000; i += 1) reservoir.offer(900);
    expect(reservoir.length).toBe(5000);
    const { p50, p90 } = reservoir.percentiles();
    expect(p50).toBe(10);
    expect(p90).toBe(900);
  });
});

describe("the error-rate window", () => {
  it("keeps an event exactly five seconds old and drops an older one", () => {
    const window = new ErrorRateWindow();
    window.add(0, true);
    window.add(1000, false);
    expect(window.stats(5000)).toEqual({ count: 2, errors: 1, errorRatePct: 50 });
    expect(window.stats(5001)).toEqual({ count: 1, errors: 0, errorRatePct: 0 });
    expect(window.stats(7000)).toEqual({ count: 0, errors: 0, errorRatePct: 0 });
  });

  it("stays right after many events have passed through it", () => {
    const window = new ErrorRateWindow();
    for (let at = 0; at < 20000; at += 1) window.add(at, at % 10 === 0);
    // 14999 to 19999 stay: 5001 events, of which 15000, 15010 … 19990 are errors.
    expect(window.stats(19999)).toEqual({ count: 5001, errors: 500, errorRatePct: (500 / 5001) * 100 });
  });
});

describe("the breaking point", () => {
  it.each<[string, [number, number, number, number], string]>([
    ["one error in 20 at the default 5 % is not above it", [5, 5, 20, 10], ""],
    ["two errors in 20 are", [10, 5, 20, 10], "Error rate 10.0% exceeded 5% threshold at 10 VUs"],
    ["19 failures are too few to judge", [100, 5, 19, 3], ""],
    ["a threshold of 0 trips at the first error", [5, 0, 20, 4], "Error rate 5.0% exceeded 0% threshold at 4 VUs"],
    ["and never without one", [0, 0, 50, 4], ""],
    ["a fractional threshold prints as typed", [33.333, 2.5, 30, 51], "Error rate 33.3% exceeded 2.5% threshold at 51 VUs"],
  ])("%s", (_name, [rate, threshold, count, vus], reason) => {
    expect(detectBreakingPoint(rate, threshold, count, vus)).toEqual({ detected: reason !== "", reason });
  });
});
