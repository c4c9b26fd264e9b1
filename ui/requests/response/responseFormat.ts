import { STATUS_COLOR_CLASSES } from "../../foundation/format";
import { textHead } from "../../foundation/workers";
import type { PipelineResult, ScriptExecutionResult } from "../../foundation/store";
import { analyzeGraphqlResponse } from "../graphql";

export type ResponseFormat = "auto" | "json" | "html" | "xml" | "javascript" | "text";
export type DetectedFormat = Exclude<ResponseFormat, "auto">;

export const RESPONSE_FORMAT_OPTIONS: ReadonlyArray<{ value: ResponseFormat; label: string }> = [
  { value: "auto", label: "Auto" },
  { value: "json", label: "JSON" },
  { value: "html", label: "HTML" },
  { value: "xml", label: "XML" },
  { value: "javascript", label: "JavaScript" },
  { value: "text", label: "Raw" },
];

/** The media type of the first content-type header, without parameters, lower-cased; "" without one. */
export function responseContentType(headers: Record<string, string> | null | undefined): string {
  for (const [name, value] of Object.entries(headers ?? {})) {
    if (name.toLowerCase() === "content-type") return String(value).split(";")[0].trim().toLowerCase();
  }
  return "";
}

const HTML_START = /^(?:<!doctype\s+html|<html[\s>])/i;
const HTML_ANYWHERE = /<!doctype\s+html|<html[\s>]/i;
const XML_START = /^(?:<\?xml|<[A-Za-z0-9_-]+[\s>])/;

// The guess reads no further than this into the body, past leading white space.
const SNIFF_CHARS = 4096;

/** Guesses the format from the body alone. */
export function sniffBodyFormat(body: string): DetectedFormat {
  // Only the start decides; a long body received in pieces is not copied into one to trim it.
  const head = textHead(body, SNIFF_CHARS).trimStart();
  // A start that is nearly all white space is looked at whole.
  const text = head.length < 64 && body.length > SNIFF_CHARS ? body.trim() : head;
  if (text === "") return "text";
  if (text.startsWith("{") || text.startsWith("[")) return "json";
  if (HTML_START.test(text)) return "html";
  if (XML_START.test(text)) return "xml";
  return "text";
}

/** The format the content type names; the body decides when the type says nothing useful. */
export function detectResponseFormat(headers: Record<string, string> | null | undefined, body: string): DetectedFormat {
  const type = responseContentType(headers);
  if (type.includes("json")) return "json";
  if (type.includes("html")) return "html";
  if (type.includes("xml")) return "xml";
  if (type.includes("javascript") || type.includes("ecmascript")) return "javascript";
  if (type.startsWith("text/")) return "text";
  return sniffBodyFormat(body);
}

export function resolveResponseFormat(format: ResponseFormat, headers: Record<string, string> | null | undefined, body: string): DetectedFormat {
  return format === "auto" ? detectResponseFormat(headers, body) : format;
}

export function editorLanguageForFormat(format: ResponseFormat): string {
  return format === "json" || format === "html" || format === "xml" || format === "javascript" ? format : "plaintext";
}

/**
 * Keeps a previewed page from loading anything: no remote images, styles,
 * fonts or frames, so opening a response cannot tell its sender it was seen.
 */
export const HTML_PREVIEW_POLICY = "default-src 'none'; img-src data:; style-src 'unsafe-inline'";
const POLICY_META = `<meta http-equiv="Content-Security-Policy" content="${HTML_PREVIEW_POLICY}">`;
const DOCTYPE_START = /^<!doctype[^>]*>/i;

/**
 * The document the preview frame shows. A whole page is kept as it is, with
 * the policy placed first so the parser files it into the head before any
 * element of the page can load; a fragment is wrapped into a page.
 */
export function buildHtmlPreviewDocument(html: string): string {
  const text = html.trim();
  const head = `<head><meta charset="utf-8">${POLICY_META}</head>`;
  if (text === "") return `<!DOCTYPE html><html>${head}<body></body></html>`;
  if (HTML_ANYWHERE.test(text)) {
    const doctype = DOCTYPE_START.exec(text);
    return doctype ? doctype[0] + POLICY_META + text.slice(doctype[0].length) : POLICY_META + text;
  }
  return `<!DOCTYPE html><html>${head}<body>${text}</body></html>`;
}

const IDENTIFIER = /^[A-Za-z_$][A-Za-z0-9_$]*$/;

/** One step of a JavaScript access path. */
export function accessPathSegment(key: string | number): string {
  if (typeof key === "number") return `[${key}]`;
  if (/^[0-9]+$/.test(key)) return `[${key}]`;
  if (IDENTIFIER.test(key)) return `.${key}`;
  return `[${JSON.stringify(key)}]`;
}

/** The path a script reads the value at these keys with, starting from `data`. */
export function jsonAccessPath(keys: ReadonlyArray<string | number>): string {
  return "data" + keys.map(accessPathSegment).join("");
}

export function isGraphqlResponse(body: string): boolean {
  return analyzeGraphqlResponse(body).isGraphQLShaped;
}

export type EditorTheme = "vs" | "vs-dark";

export function responseEditorTheme(theme: string | null | undefined): EditorTheme {
  if (theme === "dark") return "vs-dark";
  if (theme === "light") return "vs";
  const dark = typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia("(prefers-color-scheme: dark)").matches;
  return dark ? "vs-dark" : "vs";
}

/** Unlike a history row, a failed send (status 0) is muted here: the error strip carries the failure. */
export function responseStatusColor(status: number): string {
  if (status >= 200 && status <= 299) return STATUS_COLOR_CLASSES.success;
  if (status >= 400) return STATUS_COLOR_CLASSES.error;
  if (status >= 300 && status <= 399) return STATUS_COLOR_CLASSES.redirect;
  return STATUS_COLOR_CLASSES.other;
}

export interface TimingRow {
  label: string;
  value: number | null | undefined;
  success?: boolean;
  error?: string | null;
}

interface TimingLike {
  total_ms?: number | null;
  ttfb_ms?: number | null;
  connect_ms?: number | null;
  dns_ms?: number | null;
}

/** The rows of the Timing view: the transfer's phases, then the script stages in their order. */
export function timingRows(timing: TimingLike | null | undefined, pipeline: PipelineResult | null | undefined): TimingRow[] {
  return [
    { label: "Total", value: timing?.total_ms },
    { label: "TTFB", value: timing?.ttfb_ms },
    { label: "Connect", value: timing?.connect_ms },
    { label: "DNS", value: timing?.dns_ms },
    ...(pipeline?.timeline ?? []).map((stage) => ({ label: stage.stage, value: stage.durationMs, success: stage.success, error: stage.error ?? null })),
  ];
}

export type ScriptPhase = "Pre-request" | "Post-response" | "Tests";

function errorMessage(error: unknown): string | null {
  if (!error) return null;
  if (typeof error === "string") return error;
  if (typeof error === "object" && typeof (error as { message?: unknown }).message === "string") return (error as { message: string }).message;
  return String(error);
}

/** The first stage that failed, in the order the stages run. */
export function firstScriptError(pipeline: PipelineResult | null | undefined): { phase: ScriptPhase; message: string } | null {
  if (!pipeline) return null;
  const stages: Array<[ScriptPhase, ScriptExecutionResult | undefined]> = [
    ["Pre-request", pipeline.preRequest],
    ["Post-response", pipeline.postResponse],
    ["Tests", pipeline.tests],
  ];
  for (const [phase, result] of stages) {
    const message = errorMessage(result?.error);
    if (message !== null) return { phase, message };
  }
  return null;
}

export function hasScriptActivity(pipeline: PipelineResult | null | undefined, logCount: number, testCount: number): boolean {
  if (logCount > 0 || testCount > 0) return true;
  if (!pipeline) return false;
  return (pipeline.timeline?.length ?? 0) > 0 || !!pipeline.preRequest || !!pipeline.postResponse || !!pipeline.tests;
}
