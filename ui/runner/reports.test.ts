import { describe, expect, it } from "vitest";
import { buildHtmlReport, buildJsonReport, buildJunitReport, escapeXml, summarizeResults, xmlAttribute, type RunnerReportInput } from "./reports";
import { defaultRunnerConfig, type RunnerResultItem } from "./runnerTypes";

const result = (changes: Partial<RunnerResultItem>): RunnerResultItem => ({
  id: "r",
  requestId: "q",
  name: "List",
  folderPath: "",
  method: "GET",
  iteration: 1,
  status: "passed",
  tests: [],
  logs: [],
  ...changes,
});

const input = (results: RunnerResultItem[], changes: Partial<RunnerReportInput> = {}): RunnerReportInput => ({
  config: { ...defaultRunnerConfig, collectionId: "c", collectionName: "Tom & Jerry's API" },
  environmentName: null,
  startedAt: Date.UTC(2026, 0, 2, 3, 4, 5, 6),
  finishedAt: Date.UTC(2026, 0, 2, 3, 4, 6, 7),
  results,
  ...changes,
});

const results = [
  result({ id: "1", name: "Login & go", folderPath: "Auth", httpStatus: 200, durationMs: 12.5, requestUrl: "http://h/login", tests: [{ name: "ok", status: "passed", durationMs: 1 }] }),
  result({ id: "2", status: "failed", httpStatus: 500, durationMs: 1499.5, tests: [{ name: "bad", status: "failed", durationMs: 0, error: { message: "Expected 1" } }] }),
  result({ id: "3", status: "skipped", skipReason: "cancelled", errorMessage: "Run cancelled" }),
  result({ id: "4", status: "running" }),
];

describe("the JSON report", () => {
  it("writes the keys in order, absent values as null and names as they are", () => {
    const report = JSON.parse(buildJsonReport(input(results)));
    expect(Object.keys(report)).toEqual(["collection", "environment", "startedAt", "finishedAt", "durationMs", "summary", "config", "results"]);
    expect(report).toMatchObject({
      collection: "Tom & Jerry's API",
      environment: null,
      startedAt: "2026-01-02T03:04:05.006Z",
      finishedAt: "2026-01-02T03:04:06.007Z",
      durationMs: 1001,
      summary: { total: 4, passed: 1, failed: 1, skipped: 1 },
      config: { delayMs: 0, parallel: false, iterations: 1, stopOnFailure: false, failOnHttpError: false, dataFileName: null },
    });
    expect(report.results[0]).toEqual({
      name: "Login & go", folderPath: "Auth", method: "GET", iteration: 1, status: "passed", httpStatus: 200, durationMs: 12.5,
      errorMessage: null, skipReason: null, requestUrl: "http://h/login", tests: [{ name: "ok", status: "passed", durationMs: 1, error: null }],
    });
    expect(report.results[1].tests[0].error).toBe("Expected 1");
    expect(buildJsonReport(input([]))).not.toMatch(/\n$/);
  });
});

describe("the JUnit report", () => {
  const xml = buildJunitReport(input(results));
  it("writes one test case per result, a failure with its message or 'failed', and times in seconds", () => {
    expect(xml.split("\n")).toEqual([
      '<?xml version="1.0" encoding="UTF-8"?>',
      "<testsuites>",
      '  <testsuite name="Tom &amp; Jerry&apos;s API" tests="4" failures="1" skipped="1" time="1.001">',
      '    <testcase classname="Tom &amp; Jerry&apos;s API" name="Auth/Login &amp; go" time="0.013"/>',
      '    <testcase classname="Tom &amp; Jerry&apos;s API" name="List" time="1.500">',
      '      <failure message="failed"/>',
      "    </testcase>",
      '    <testcase classname="Tom &amp; Jerry&apos;s API" name="List" time="0.000">',
      "      <skipped/>",
      "    </testcase>",
      '    <testcase classname="Tom &amp; Jerry&apos;s API" name="List" time="0.000"/>',
      "  </testsuite>",
      "</testsuites>",
      "",
    ]);
  });

  it("stays well-formed XML with characters XML forbids, and keeps tabs and line ends of a message", () => {
    const hostile = "bell\u0007 nul\u0000 lone\uD800 end\uFFFF tab\there\r\nline";
    const report = buildJunitReport(input([result({ name: hostile, status: "failed", errorMessage: hostile })]));
    const parsed = new DOMParser().parseFromString(report, "application/xml");
    expect(parsed.getElementsByTagName("parsererror")).toHaveLength(0);
    expect(parsed.querySelector("failure")?.getAttribute("message")).toBe("bell\uFFFD nul\uFFFD lone\uFFFD end\uFFFD tab\there\r\nline");
  });

  it("names a failure after its test, and each iteration's case after its iteration", () => {
    const assertion = { name: "value is b", status: "failed" as const, durationMs: 0, error: { message: "expected 'a' to equal 'b'" } };
    const run = [
      result({ id: "1", status: "failed", errorMessage: assertion.error.message, tests: [assertion] }),
      result({ id: "2", iteration: 2, status: "failed", errorMessage: "connect ECONNREFUSED", tests: [assertion] }),
      result({ id: "3", iteration: 2, folderPath: "Auth", name: "Login" }),
    ];
    const xml = buildJunitReport(input(run, { config: { ...defaultRunnerConfig, collectionId: "c", collectionName: "Shop", iterations: 2 } }));
    const parsed = new DOMParser().parseFromString(xml, "application/xml");
    const cases = [...parsed.querySelectorAll("testcase")].map((testcase) => [testcase.getAttribute("name"), testcase.querySelector("failure")?.getAttribute("message") ?? null]);
    expect(cases).toEqual([
      ["List (iteration 1)", "value is b: expected 'a' to equal 'b'"],
      ["List (iteration 2)", "connect ECONNREFUSED"],
      ["Auth/Login (iteration 2)", null],
    ]);
  });

  it.each([
    { text: `a&b<c>"d'`, escaped: "a&amp;b&lt;c&gt;&quot;d&apos;" },
    { text: "&amp;", escaped: "&amp;amp;" },
  ])("escapes $text", ({ text, escaped }) => {
    expect(escapeXml(text)).toBe(escaped);
    expect(xmlAttribute(text)).toBe(escaped);
  });

  it("keeps a character outside the basic plane whole", () => {
    expect(xmlAttribute("😀")).toBe("😀");
  });
});

describe("the HTML report", () => {
  it("escapes every value from a request or response, the method included, and lets the page run nothing", () => {
    const html = buildHtmlReport(
      input([result({ method: "<script>alert(1)</script>", name: "<img src=x onerror=alert(2)>", errorMessage: "</td><script>alert(3)</script>", httpStatus: 200, durationMs: 3.25 })], {
        environmentName: "<b>env</b>",
      }),
    );
    expect(html).not.toContain("<script>");
    expect(html).not.toContain("<img");
    expect(html).toContain("&lt;script&gt;alert(1)&lt;/script&gt;");
    expect(html).toContain(`<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">`);
    expect(html).toContain("<title>Korvane Runner — Tom &amp; Jerry&apos;s API</title>");
    expect(html).toContain("Environment: &lt;b&gt;env&lt;/b&gt;<br>");
    expect(html).toContain("<td>200</td><td>3.25</td>");
    expect(html.endsWith("</html>")).toBe(true);
  });

  it("writes lone surrogates as U+FFFD, as text a UTF-8 file can hold", () => {
    const html = buildHtmlReport(input([result({ name: "a\uD800c", errorMessage: "expected 'a\uDC00' to equal 'b'", status: "failed" })], { environmentName: "env\uD83D" }));
    expect(html).toContain("<td>a\uFFFDc</td>");
    expect(html).toContain("expected &apos;a\uFFFD&apos; to equal &apos;b&apos;");
    expect(html).toContain("Environment: env\uFFFD<br>");
    // Through UTF-8 and back unchanged: nothing in it lacks a UTF-8 form.
    expect(new TextDecoder().decode(new TextEncoder().encode(html))).toBe(html);
    expect(buildHtmlReport(input([result({ name: "😀" })]))).toContain("<td>😀</td>");
  });

  it("shows dashes for an absent environment, status and duration", () => {
    const html = buildHtmlReport(input([result({})]));
    expect(html).toContain("Environment: —<br>");
    expect(html).toContain("<td>passed</td><td>—</td><td>—</td><td></td>");
    expect(html).toContain("Passed: 1 · Failed: 0 · Skipped: 0 · Total: 1");
  });
});

it("counts a running result in the total only", () => {
  expect(summarizeResults(results)).toEqual({ total: 4, passed: 1, failed: 1, skipped: 1 });
});
