import { describe, expect, it } from "vitest";
import { render } from "../../foundation/kit/testing";
import { ApiTestResults, type ApiTestResultsProps } from "./ApiTestResults";
import { applyLoadTestPreset, defaultLoadTestConfig } from "./config";
import { emptyLoadTestMetrics, type LoadTestMetrics } from "./metrics";
import { emptyLoadTestRun, type LoadTestRunSnapshot } from "./snapshot";

const noop = () => {};
const view = (run: Partial<LoadTestRunSnapshot>, metrics: Partial<LoadTestMetrics> = {}, props: Partial<ApiTestResultsProps> = {}) => {
  const snapshot = { ...emptyLoadTestRun(), phase: "completed" as const, startedAt: 1, ...run, metrics: { ...emptyLoadTestMetrics(), ...metrics } };
  const config = { ...defaultLoadTestConfig(), url: "http://127.0.0.1:9/x" };
  const { container } = render(
    <ApiTestResults config={config} run={snapshot} resultsTab="summary" onResultsTab={noop} onStop={noop} onBack={noop} onRunAgain={noop} running={false} {...props} />,
  );
  return container;
};
const stat = (container: HTMLElement, label: string) => container.querySelector(`[data-stat="${label}"]`)!;
const statValue = (container: HTMLElement, label: string) => stat(container, label).children[1] as HTMLElement;

describe("the load-test results", () => {
  it("shows 95 of 200 and 5 of 500 as a 5.0% error rate in the error colour, and the Errors (5) tab", () => {
    const container = view({}, { totalRequests: 100, errorCount: 5, errorRatePct: 5, totalErrorSamples: 5, statusCounts: { "500": 5, "200": 95 } });
    expect(statValue(container, "Error rate").textContent).toBe("5.0%");
    expect(statValue(container, "Error rate").className).toContain("text-destructive");
    expect(stat(container, "Error rate").textContent).toContain("5 errors");
    expect(container.querySelector('[data-detail="Status codes"]')!.textContent).toContain("200: 95, 500: 5");
    expect([...container.querySelectorAll('[role="tab"]')].map((tab) => tab.textContent)).toEqual(["Summary", "Timeline", "Errors (5)"]);
  });

  it.each<[Partial<LoadTestMetrics>, string, string]>([
    [{ totalRequests: 1000, errorCount: 1, errorRatePct: 0.1 }, "0.1%", "text-amber-500"],
    [{ totalRequests: 1000 }, "0.0%", "text-emerald-500"],
  ])("colours the error rate by fixed thresholds (%o)", (metrics, text, colour) => {
    const value = statValue(view({}, metrics), "Error rate");
    expect(value.textContent).toBe(text);
    expect(value.className).toContain(colour);
  });

  it.each<[number, string | null]>([
    [499, null],
    [500, "text-amber-500"],
    [1000, "text-destructive"],
  ])("an average of %s ms is coloured %s", (avgMs, colour) => {
    const value = statValue(view({}, { totalRequests: 1, avgMs }), "Avg response time");
    for (const tone of ["text-amber-500", "text-destructive"]) expect(value.className.includes(tone)).toBe(tone === colour);
  });

  it("shows an empty run as zeros, a dash and both empty lines", () => {
    const container = view({ phase: "running" }, {}, { running: true });
    expect(statValue(container, "Min / Max").textContent).toBe("0ms / 0ms");
    expect(stat(container, "Min / Max").textContent).toContain("Range: 0ms");
    expect([...container.querySelectorAll("[data-bucket]")].map((row) => row.lastElementChild!.textContent)).toEqual(Array(6).fill("0 (0%)"));
    expect(container.querySelector('[data-detail="Status codes"]')!.textContent).toContain("—");
    expect(container.textContent).not.toContain("Back to Configuration");
    expect(container.querySelector('[data-testid="run-chip"]')!.textContent).toBe("Running");
  });

  it("lists 100 of 150 errors with the count above them", () => {
    const errors = Array.from({ length: 100 }, (_, i) => ({ atMs: i * 10, status: 503, message: "Service Unavailable", latencyMs: 3, vuId: i % 4 }));
    const container = view({ errors }, { totalRequests: 150, errorCount: 150, errorRatePct: 100, totalErrorSamples: 150 }, { resultsTab: "errors" });
    expect(container.textContent).toContain("Showing 100 of 150 errors");
    expect(container.querySelectorAll("button[aria-expanded]")).toHaveLength(100);
    expect([...container.querySelectorAll('[role="tab"]')].at(-1)!.textContent).toBe("Errors (150)");
  });

  it.each<[Partial<LoadTestRunSnapshot>, string]>([
    [{ phase: "stopping" }, "Stopping…"],
    [{ phase: "cancelled", breakingPoint: { atElapsedSec: 3, errorRatePct: 50, vus: 4, reason: "r" } }, "Stopped"],
    [{ phase: "failed" }, "Failed"],
    [{ phase: "completed", breakingPoint: { atElapsedSec: 3, errorRatePct: 50, vus: 4, reason: "r" } }, "Breaking point"],
    [{ phase: "completed" }, "Completed"],
  ])("names the outcome of %o", (run, label) => {
    expect(view(run).querySelector('[data-testid="run-chip"]')!.textContent).toBe(label);
  });

  it("shows a Response Check's four tiles", () => {
    const config = { ...applyLoadTestPreset(defaultLoadTestConfig(), "assertions"), url: "http://127.0.0.1:9/x" };
    const run = { ...emptyLoadTestRun(), phase: "completed" as const, metrics: { ...emptyLoadTestMetrics(), assertionPassCount: 17, assertionFailCount: 3 } };
    const { container } = render(
      <ApiTestResults config={config} run={run} resultsTab="summary" onResultsTab={noop} onStop={noop} onBack={noop} onRunAgain={noop} running={false} />,
    );
    expect([...container.querySelectorAll("[data-tile]")].map((tile) => tile.textContent)).toEqual(["Passed17", "Failed3", "Expect status200", "Max latency500ms"]);
  });
});
