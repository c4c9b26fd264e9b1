// @vitest-environment node
import { describe, expect, it } from "vitest";
import { applyLoadTestPreset, defaultLoadTestConfig, type LoadTestConfig } from "./config";
import { emptyLoadTestMetrics } from "./metrics";
import { describeLoadTestVus, formatLoadTestReport, formatStatusCounts } from "./report";
import { emptyLoadTestRun, type LoadTestRunSnapshot } from "./snapshot";

const config = (type: LoadTestConfig["testType"]): LoadTestConfig => ({
  ...applyLoadTestPreset(defaultLoadTestConfig(), type),
  method: "POST",
  url: "{{base}}/orders",
});

const finished: LoadTestRunSnapshot = {
  ...emptyLoadTestRun(),
  phase: "completed",
  startedAt: 1,
  elapsedMs: 30049,
  progressPct: 100,
  currentVus: 10,
  metrics: {
    ...emptyLoadTestMetrics(),
    totalRequests: 100,
    errorCount: 5,
    errorRatePct: 5,
    avgMs: 12,
    p50Ms: 10,
    p95Ms: 31,
    p99Ms: 48,
    throughputRps: 3.3,
    statusCounts: { "500": 5, "200": 95 },
  },
  timeline: [{ elapsedSec: 0, vus: 12, rps: 3, avgMs: 10, p95Ms: 11, errors: 0 }],
};

describe("the text report", () => {
  it("describes a finished load test line by line", () => {
    expect(formatLoadTestReport(config("load"), finished).split("\n")).toEqual([
      "Korvane API Test — Load Test",
      "Status: completed",
      "Method: POST {{base}}/orders",
      "Configured duration: 30s · Elapsed: 30.0s",
      "VUs: 10 · Peak during run: 12",
      "Requests: 100 · RPS: 3.3 · Errors: 5 (5.0%)",
      "Latency avg/p50/p95/p99: 12/10/31/48 ms",
      "Status codes: 200: 95, 500: 5",
    ]);
  });

  it("ends a cancelled stress run with its breaking point", () => {
    const run: LoadTestRunSnapshot = {
      ...finished,
      phase: "cancelled",
      breakingPoint: { atElapsedSec: 12, errorRatePct: 10, vus: 21, reason: "Error rate 10.0% exceeded 5% threshold at 21 VUs" },
    };
    const lines = formatLoadTestReport(config("stress"), run).split("\n");
    expect(lines[1]).toBe("Status: cancelled");
    expect(lines[4]).toBe("VUs: 1 → 100 (linear) · Peak during run: 12");
    expect(lines.at(-1)).toBe("Breaking point: 12s @ 21 VUs — Error rate 10.0% exceeded 5% threshold at 21 VUs");
  });

  it("adds the assertions line for a Response Check", () => {
    const run = { ...finished, metrics: { ...finished.metrics, assertionPassCount: 17, assertionFailCount: 3 } };
    const report = formatLoadTestReport(config("assertions"), run);
    expect(report.split("\n").at(-1)).toBe("Assertions: 17 passed / 3 failed (expect 200, ≤500ms)");
    expect(report.endsWith("\n")).toBe(false);
  });

  it("shows a dash and 0.0 % for a run without results", () => {
    const lines = formatLoadTestReport(config("chain"), emptyLoadTestRun()).split("\n");
    expect(lines).toContain("Status codes: —");
    expect(lines).toContain("Requests: 0 · RPS: 0 · Errors: 0 (0.0%)");
    expect(lines).toContain("VUs: 1 (sequential) · Peak during run: 0");
  });

  it.each<[LoadTestConfig["testType"], string]>([
    ["spike", "base 5 / peak 50"],
    ["soak", "5"],
  ])("describes the VUs of a %s test as %s", (type, text) => {
    expect(describeLoadTestVus(config(type))).toBe(text);
  });

  it("orders status codes by number, so 0 comes before 200 and 200 before 404", () => {
    expect(formatStatusCounts({ "404": 1, "0": 2, "200": 3 })).toBe("0: 2, 200: 3, 404: 1");
    expect(formatStatusCounts({})).toBe("—");
  });
});
