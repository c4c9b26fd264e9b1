import { testErrorMessage } from "../foundation/store";
import type { RunnerConfig, RunnerResultItem } from "./runnerTypes";

export interface RunnerReportInput {
  config: RunnerConfig;
  environmentName: string | null;
  startedAt: number;
  finishedAt: number;
  results: readonly RunnerResultItem[];
}

export interface RunnerSummary {
  total: number;
  passed: number;
  failed: number;
  skipped: number;
}

export function summarizeResults(results: readonly RunnerResultItem[]): RunnerSummary {
  const summary: RunnerSummary = { total: results.length, passed: 0, failed: 0, skipped: 0 };
  for (const result of results) {
    if (result.status === "passed") summary.passed += 1;
    else if (result.status === "failed") summary.failed += 1;
    else if (result.status === "skipped") summary.skipped += 1;
  }
  return summary;
}

export function escapeXml(text: string): string {
  return text.replaceAll("&", "&amp;").replaceAll("<", "&lt;").replaceAll(">", "&gt;").replaceAll('"', "&quot;").replaceAll("'", "&apos;");
}

const LONE_SURROGATE = "[\\uD800-\\uDBFF](?![\\uDC00-\\uDFFF])|(?<![\\uD800-\\uDBFF])[\\uDC00-\\uDFFF]";
// XML 1.0 allows tab, LF, CR and U+0020 up, except lone surrogates and U+FFFE/U+FFFF.
const XML_FORBIDDEN = new RegExp(`[\\u0000-\\u0008\\u000B\\u000C\\u000E-\\u001F\\uFFFE\\uFFFF]|${LONE_SURROGATE}`, "g");
// A lone surrogate has no UTF-8 form: a file written with one would not be the text shown.
const LONE_SURROGATES = new RegExp(LONE_SURROGATE, "g");

/**
 * An attribute value every XML parser reads back as written: characters XML
 * 1.0 forbids become U+FFFD, and tab, LF and CR are character references,
 * since a parser would turn them into blanks otherwise.
 */
export function xmlAttribute(text: string): string {
  return escapeXml(text.replace(XML_FORBIDDEN, "\uFFFD")).replaceAll("\t", "&#9;").replaceAll("\n", "&#10;").replaceAll("\r", "&#13;");
}

export const testNameOf = (result: Pick<RunnerResultItem, "folderPath" | "name">) => (result.folderPath ? `${result.folderPath}/${result.name}` : result.name);

const isoTime = (ms: number) => new Date(ms).toISOString();
const orNull = <T>(value: T | undefined | null): T | null => (value === undefined ? null : value);

export function buildJsonReport(input: RunnerReportInput): string {
  const { config } = input;
  return JSON.stringify(
    {
      collection: config.collectionName,
      environment: input.environmentName ?? null,
      startedAt: isoTime(input.startedAt),
      finishedAt: isoTime(input.finishedAt),
      durationMs: input.finishedAt - input.startedAt,
      summary: summarizeResults(input.results),
      config: {
        delayMs: config.delayMs,
        parallel: config.parallel,
        iterations: config.iterations,
        stopOnFailure: config.stopOnFailure,
        failOnHttpError: config.failOnHttpError,
        dataFileName: config.dataFileName ?? null,
      },
      results: input.results.map((result) => ({
        name: result.name,
        folderPath: result.folderPath,
        method: result.method,
        iteration: result.iteration,
        status: result.status,
        httpStatus: orNull(result.httpStatus),
        durationMs: orNull(result.durationMs),
        errorMessage: orNull(result.errorMessage),
        skipReason: orNull(result.skipReason),
        requestUrl: orNull(result.requestUrl),
        tests: result.tests.map((test) => ({ name: test.name, status: test.status, durationMs: test.durationMs, error: testErrorMessage(test) ?? null })),
      })),
    },
    null,
    2,
  );
}

/**
 * Why a result failed: its error, named after the test when the error is a
 * failed test's own message (a CI page lists failures by message alone).
 */
function failureMessage(result: RunnerResultItem): string {
  const message = result.errorMessage;
  if (!message) return "failed";
  const test = result.tests.find((candidate) => candidate.status === "failed" && testErrorMessage(candidate) === message);
  return test ? `${test.name}: ${message}` : message;
}

/** Milliseconds as seconds with three decimals, a half going upward. */
const seconds = (ms: number) => (Math.round(ms) / 1000).toFixed(3);

export function buildJunitReport(input: RunnerReportInput): string {
  const { config, results } = input;
  const summary = summarizeResults(results);
  const suiteName = xmlAttribute(config.collectionName);
  const lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    "<testsuites>",
    `  <testsuite name="${suiteName}" tests="${summary.total}" failures="${summary.failed}" skipped="${summary.skipped}" time="${seconds(input.finishedAt - input.startedAt)}">`,
  ];
  // Every iteration runs the same requests: each case names its own, so no two cases share a name.
  const iterated = config.iterations > 1 || results.some((result) => result.iteration > 1);
  for (const result of results) {
    const caseName = iterated ? `${testNameOf(result)} (iteration ${result.iteration})` : testNameOf(result);
    const open = `    <testcase classname="${suiteName}" name="${xmlAttribute(caseName)}" time="${seconds(result.durationMs ?? 0)}"`;
    if (result.status === "failed") {
      lines.push(`${open}>`, `      <failure message="${xmlAttribute(failureMessage(result))}"/>`, "    </testcase>");
    } else if (result.status === "skipped") {
      lines.push(`${open}>`, "      <skipped/>", "    </testcase>");
    } else {
      lines.push(`${open}/>`);
    }
  }
  lines.push("  </testsuite>", "</testsuites>");
  return `${lines.join("\n")}\n`;
}

const HTML_STYLE = [
  "body { font-family: system-ui, sans-serif; margin: 2rem; color: #111; }",
  "h1 { font-size: 1.25rem; }",
  ".meta { color: #555; margin-bottom: 1rem; }",
  "table { border-collapse: collapse; width: 100%; }",
  "th, td { border: 1px solid #ddd; padding: 0.4rem 0.6rem; font-size: 0.875rem; text-align: left; }",
  "th { background: #f5f5f5; }",
].join("\n");

// The page holds names, URLs and messages from other people's collections and servers:
// everything is escaped, and the policy lets it load and run nothing but its own style sheet.
const HTML_POLICY = "default-src 'none'; style-src 'unsafe-inline'";

/** Text for the page: escaped, lone surrogates as U+FFFD. */
const htmlText = (text: string) => escapeXml(text.replace(LONE_SURROGATES, "\uFFFD"));

export function buildHtmlReport(input: RunnerReportInput): string {
  const { config, results } = input;
  const summary = summarizeResults(results);
  const name = htmlText(config.collectionName);
  const rows = results.map((result) =>
    [
      "<tr>",
      `<td>${htmlText(result.method)}</td>`,
      `<td>${htmlText(testNameOf(result))}</td>`,
      `<td>${htmlText(result.status)}</td>`,
      `<td>${result.httpStatus ?? "—"}</td>`,
      `<td>${result.durationMs ?? "—"}</td>`,
      `<td>${htmlText(result.errorMessage ?? "")}</td>`,
      "</tr>",
    ].join(""),
  );
  return [
    "<!DOCTYPE html>",
    '<html lang="en">',
    "<head>",
    '<meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="${HTML_POLICY}">`,
    `<title>Korvane Runner — ${name}</title>`,
    `<style>\n${HTML_STYLE}\n</style>`,
    "</head>",
    "<body>",
    `<h1>${name} — Collection Run</h1>`,
    '<div class="meta">',
    `Environment: ${input.environmentName ? htmlText(input.environmentName) : "—"}<br>`,
    `Started: ${isoTime(input.startedAt)}<br>`,
    `Finished: ${isoTime(input.finishedAt)}<br>`,
    `Passed: ${summary.passed} · Failed: ${summary.failed} · Skipped: ${summary.skipped} · Total: ${summary.total}`,
    "</div>",
    "<table>",
    "<thead><tr><th>Method</th><th>Request</th><th>Status</th><th>HTTP</th><th>ms</th><th>Error</th></tr></thead>",
    "<tbody>",
    ...rows,
    "</tbody>",
    "</table>",
    "</body>",
    "</html>",
  ].join("\n");
}
