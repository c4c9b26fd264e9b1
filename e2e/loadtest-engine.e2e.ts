import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import {
  applyLoadTestPreset,
  defaultLoadTestConfig,
  runLoadTest,
  type LoadTestConfig,
  type LoadTestRunSnapshot,
} from "../ui/requests/loadtest";
import { startCountingServer, type CountingServer } from "./support/counting-server.mjs";
import { startDataHost, type DataHost } from "./support/data-host";
import { closedPort } from "./support/loopback.mjs";

/*
 * The load-test engine in Node, sending through the real host over the test
 * transport to a loopback server that counts what it serves at once. Every
 * run is short and bounded: a few seconds, a few hundred requests at most.
 */

let host: DataHost;
let server: CountingServer;

beforeAll(async () => {
  host = await startDataHost();
  server = await startCountingServer();
});

afterAll(async () => {
  await server?.close();
  await host?.stop();
});

beforeEach(async () => {
  await server.untilIdle();
  server.reset();
});

const config = (type: LoadTestConfig["testType"], changes: Partial<LoadTestConfig>): LoadTestConfig => ({
  ...applyLoadTestPreset(defaultLoadTestConfig(), type),
  ...changes,
});

function run(testConfig: LoadTestConfig, signal = new AbortController().signal) {
  const snapshots: LoadTestRunSnapshot[] = [];
  const done = runLoadTest({ config: testConfig, signal, variables: {}, onUpdate: (snapshot) => snapshots.push(snapshot) });
  return { done, snapshots };
}

describe("a load-test run against a loopback server", () => {
  it("never has more requests out than its concurrency cap, whatever the VUs", async () => {
    const { done } = run(config("load", { url: `${server.origin}/wait?ms=40`, virtualUsers: 10, durationSec: 2, maxConcurrency: 4 }));
    const final = await done;
    expect(final.phase).toBe("completed");
    expect(final.metrics.totalRequests).toBeGreaterThan(8);
    expect(server.counts.maxInFlight).toBeLessThanOrEqual(4);
    expect(server.counts.maxInFlight).toBeGreaterThan(1);
  });

  it("counts a stopped run's unanswered requests against the next run's cap", async () => {
    const stop = new AbortController();
    const first = run(config("load", { url: `${server.origin}/wait?ms=1500`, virtualUsers: 4, durationSec: 30, maxConcurrency: 4 }), stop.signal);
    await server.untilInFlight(4);
    stop.abort();
    const stopped = await first.done;
    expect(stopped.phase).toBe("cancelled");
    // The four slow requests are still out in the host; the new run may not add to them.
    const second = run(config("load", { url: `${server.origin}/ok`, virtualUsers: 4, durationSec: 2, maxConcurrency: 4 }));
    const final = await second.done;
    expect(final.metrics.totalRequests).toBeGreaterThan(0);
    expect(server.counts.maxInFlight).toBe(4);
  });

  it.each<[string, Partial<LoadTestConfig>, number]>([
    ["a chain sends its requests one after the other", { testType: "chain", requestsPerVu: 10, durationSec: 2 }, 10],
    ["three VUs of four requests each send twelve", { testType: "load", virtualUsers: 3, requestsPerVu: 4, durationSec: 2 }, 12],
  ])("%s and no more", async (_name, changes, expected) => {
    const { done } = run(config(changes.testType ?? "load", { url: `${server.origin}/ok`, ...changes }));
    const final = await done;
    expect(server.counts.byPath.get("/ok")).toBe(expected);
    expect(final.metrics).toMatchObject({ totalRequests: expected, errorCount: 0, statusCounts: { "200": expected } });
    if (changes.testType === "chain") expect(server.counts.maxInFlight).toBe(1);
  });

  it("stops a stress test at the breaking point when a tenth of the answers fail", async () => {
    const { done, snapshots } = run(
      config("stress", { url: `${server.origin}/flaky`, rampStartVus: 1, rampEndVus: 1, durationSec: 30, errorRateThresholdPct: 5 }),
    );
    const final = await done;
    // One VU sends in order, so the window first holds 20 results with the 10th and 20th failed.
    expect(final.breakingPoint?.reason).toBe("Error rate 10.0% exceeded 5% threshold at 1 VUs");
    expect(final.phase).toBe("completed");
    expect(final.metrics).toMatchObject({ totalRequests: 20, errorCount: 2, statusCounts: { "200": 18, "500": 2 } });
    expect(final.errors.map((sample) => [sample.status, sample.message])).toEqual([
      [500, "Internal Server Error"],
      [500, "Internal Server Error"],
    ]);
    expect(final.progressPct).toBeLessThan(100);
    expect(snapshots.at(-1)).toEqual(final);
  });

  it("reports requests to a port nobody listens on as network errors and ends on time", async () => {
    const port = await closedPort();
    const { done } = run(config("load", { url: `http://127.0.0.1:${port}/`, virtualUsers: 2, requestsPerVu: 5, durationSec: 1 }));
    const final = await done;
    expect(final.phase).toBe("completed");
    expect(final.metrics).toMatchObject({ totalRequests: 10, errorCount: 10, statusCounts: { "0": 10 } });
    expect(final.errors[0]).toMatchObject({ status: 0 });
    expect(final.errors[0].message).not.toBe("");
  });

  it("judges a Response Check by status and latency", async () => {
    const { done } = run(
      config("assertions", { url: `${server.origin}/wait?ms=30`, virtualUsers: 1, requestsPerVu: 3, durationSec: 1, expectedStatus: 201, maxLatencyMs: 5 }),
    );
    const final = await done;
    expect(final.metrics).toMatchObject({ totalRequests: 3, assertionPassCount: 0, assertionFailCount: 3, errorCount: 3 });
    expect(final.errors[0].message).toBe("Expected status 201, got 200");
  });

  it("ends a stopped run cancelled with what finished, and nothing of what was out", async () => {
    const stop = new AbortController();
    const { done, snapshots } = run(config("load", { url: `${server.origin}/wait?ms=800`, virtualUsers: 2, durationSec: 30, maxConcurrency: 2 }), stop.signal);
    await server.untilInFlight(2);
    stop.abort();
    const final = await done;
    expect(final.phase).toBe("cancelled");
    expect(final.metrics.totalRequests).toBe(0);
    expect(snapshots.map((snapshot) => snapshot.phase)).not.toContain("failed");
  });
});
