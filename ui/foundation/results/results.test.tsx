import { describe, expect, it } from "vitest";
import { click, render } from "../kit/testing";
import { DotSeparator } from "./DotSeparator";
import { TestResultsPanel, formatTestDuration, type TestResult } from "./TestResultsPanel";
import { TimelineStageRow, formatStageValue, toInitialCapitals } from "./TimelineStageRow";

describe("TimelineStageRow", () => {
  it.each([
    [12.4, "12 ms"],
    [12.5, "13 ms"],
    [0, "0 ms"],
    [undefined, "—"],
    [null, "—"],
    [Number.NaN, "—"],
  ])("shows %s as %s", (value, text) => {
    expect(formatStageValue(value)).toBe(text);
  });

  it.each([
    ["pre-request", "Pre-request"],
    ["post-response", "Post-response"],
    ["tests", "Tests"],
    ["TTFB", "TTFB"],
    ["total time", "Total Time"],
  ])("writes the label %s with initial capitals as %s", (label, shown) => {
    expect(toInitialCapitals(label)).toBe(shown);
  });

  it("shows a failed stage's error under its label and its value in the destructive colour", () => {
    const { container } = render(<TimelineStageRow label="pre-request" value={3.2} success={false} error="boom" />);
    expect(container.textContent).toBe("Pre-requestboom3 ms");
    const value = Array.from(container.querySelectorAll("span")).find((element) => element.textContent === "3 ms")!;
    expect(value.classList).toContain("text-destructive");
  });

  it("keeps a successful stage's value out of the destructive colour", () => {
    const { container } = render(<TimelineStageRow label="total" value={40} success />);
    expect(container.querySelector(".text-destructive")).toBeNull();
    expect(container.textContent).toBe("Total40 ms");
  });
});

describe("DotSeparator", () => {
  it("is hidden from assistive technology", () => {
    const { container } = render(<DotSeparator />);
    expect(container.firstElementChild!.getAttribute("aria-hidden")).toBe("true");
    expect(container.textContent).toBe("·");
  });
});

describe("TestResultsPanel", () => {
  const passed: TestResult = { name: "status is 200", status: "passed", durationMs: 1.26 };
  const failed: TestResult = { name: "has token", status: "failed", durationMs: 0.04, error: { message: "expected token", stack: "at line 3" } };

  const counts = (container: HTMLElement) =>
    Object.fromEntries(Array.from(container.querySelectorAll("[data-count]")).map((element) => [element.getAttribute("data-count"), element.textContent]));

  it.each([
    [12.34, "12.3ms"],
    [0.04, "0.0ms"],
    [7, "7.0ms"],
  ])("shows a duration of %s ms as %s", (durationMs, text) => {
    expect(formatTestDuration(durationMs)).toBe(text);
  });

  it("says so when there are no results", () => {
    const { container } = render(<TestResultsPanel results={[]} />);
    expect(container.textContent).toBe("No test results yet");
  });

  it.each([
    { why: "two passing tests show 2 and 0", results: [passed, passed], expected: { passed: "2", failed: "0" } },
    { why: "a skipped test adds its own count", results: [passed, failed, { ...passed, status: "skipped" as const }], expected: { passed: "1", failed: "1", skipped: "1" } },
  ])("counts results: $why", ({ results, expected }) => {
    const { container } = render(<TestResultsPanel results={results} />);
    expect(counts(container)).toEqual(expected);
  });

  it("opens and closes a failed row's error, and a row without an error does nothing on a click", () => {
    const { container } = render(<TestResultsPanel results={[passed, failed]} />);
    const [passedRow, failedRow] = Array.from(container.querySelectorAll("li button"));
    expect(container.textContent).not.toContain("expected token");

    click(passedRow);
    expect(container.querySelectorAll("li")[0].children).toHaveLength(1);

    click(failedRow);
    expect(failedRow.getAttribute("aria-expanded")).toBe("true");
    expect(container.textContent).toContain("expected token");
    expect(container.textContent).toContain("at line 3");

    click(failedRow);
    expect(container.textContent).not.toContain("expected token");
  });

  it("reads an error given as a bare message", () => {
    const { container } = render(<TestResultsPanel results={[{ ...failed, error: "plain message" }]} />);
    click(container.querySelector("li button")!);
    expect(container.textContent).toContain("plain message");
  });
});
