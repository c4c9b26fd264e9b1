import { entryLines, isParsedJsonBody, plainBody, snippetBodyLiteral, snippetHeaders, stringLiteral } from "./shared";
import type { SnippetHeader, SnippetRequest } from "./snippetRequest";

const hasFormParts = (request: SnippetRequest): boolean => request.bodyType === "form-data" && (request.formData ?? []).length > 0;

// A path holding "*/" would end the comment early and leave the rest as code.
const commentText = (text: string): string => text.replace(/\*\//g, "*\\/");

function formDataLines(request: SnippetRequest): string[] {
  const lines = ["const formData = new FormData();"];
  for (const part of request.formData ?? []) {
    if (part.type === "file") lines.push(`formData.append(${stringLiteral(part.key)}, /* file: ${commentText(part.filePath || "path")} */);`);
    else lines.push(`formData.append(${stringLiteral(part.key)}, ${stringLiteral(part.value)});`);
  }
  return lines;
}

/** `headers: {` with one `"key": "value"` line each at `indent` + 2, or nothing without headers. */
function headerBlock(headers: readonly SnippetHeader[], indent: string): string | undefined {
  if (headers.length === 0) return undefined;
  const entries = headers.map((header) => `${stringLiteral(header.key)}: ${stringLiteral(header.value)}`);
  return `headers: {\n${entryLines(entries, `${indent}  `)}\n${indent}}`;
}

// For a multipart body the runtime writes Content-Type with its boundary itself.
function scriptHeaders(request: SnippetRequest): SnippetHeader[] {
  const headers = snippetHeaders(request);
  return hasFormParts(request) ? headers.filter((header) => header.key.toLowerCase() !== "content-type") : headers;
}

const optionLines = (options: ReadonlyArray<string | undefined>): string =>
  options.filter((option): option is string => option !== undefined).map((option) => `  ${option}`).join(",\n");

export function fetchSnippet(request: SnippetRequest): string {
  const lines: string[] = [];
  if (hasFormParts(request)) lines.push(...formDataLines(request), "");
  const bodyLiteral = snippetBodyLiteral(request);
  let body: string | undefined;
  if (hasFormParts(request)) body = "body: formData";
  else if (bodyLiteral !== undefined) body = isParsedJsonBody(request) ? `body: JSON.stringify(${bodyLiteral})` : `body: ${bodyLiteral}`;
  lines.push(
    `const response = await fetch(${stringLiteral(request.url)}, {`,
    optionLines([`method: ${stringLiteral(request.method.toUpperCase())}`, headerBlock(scriptHeaders(request), "  "), body]),
    "});",
    "",
    "const data = await response.json();",
    "console.log(data);",
  );
  return lines.join("\n");
}

export function axiosSnippet(request: SnippetRequest): string {
  const lines = ["import axios from 'axios';", ""];
  if (hasFormParts(request)) lines.push(...formDataLines(request), "");
  const bodyLiteral = snippetBodyLiteral(request);
  const data = hasFormParts(request) ? "data: formData" : bodyLiteral !== undefined ? `data: ${bodyLiteral}` : undefined;
  lines.push(
    "const response = await axios({",
    optionLines([
      `method: ${stringLiteral(request.method.toLowerCase())}`,
      `url: ${stringLiteral(request.url)}`,
      headerBlock(scriptHeaders(request), "  "),
      data,
    ]),
    "});",
    "",
    "console.log(response.data);",
  );
  return lines.join("\n");
}

export function xhrSnippet(request: SnippetRequest): string {
  const lines = ["const xhr = new XMLHttpRequest();", `xhr.open(${stringLiteral(request.method.toUpperCase())}, ${stringLiteral(request.url)});`];
  for (const header of snippetHeaders(request)) lines.push(`xhr.setRequestHeader(${stringLiteral(header.key)}, ${stringLiteral(header.value)});`);
  lines.push("xhr.onload = function () {", "  console.log(xhr.responseText);", "};");
  const bodyLiteral = request.bodyType === "form-data" ? undefined : snippetBodyLiteral(request);
  if (bodyLiteral === undefined) lines.push("xhr.send();");
  else if (isParsedJsonBody(request)) lines.push(`xhr.send(JSON.stringify(${bodyLiteral}));`);
  else lines.push(`xhr.send(${bodyLiteral});`);
  return lines.join("\n");
}

export function jquerySnippet(request: SnippetRequest): string {
  const lines = ["$.ajax({", `  url: ${stringLiteral(request.url)},`, `  method: ${stringLiteral(request.method.toUpperCase())},`];
  const headers = headerBlock(snippetHeaders(request), "  ");
  if (headers !== undefined) lines.push(`  ${headers},`);
  const bodyLiteral = request.bodyType === "form-data" ? undefined : snippetBodyLiteral(request);
  if (bodyLiteral !== undefined) {
    if (isParsedJsonBody(request)) lines.push(`  data: JSON.stringify(${bodyLiteral}),`, '  contentType: "application/json",');
    else lines.push(`  data: ${bodyLiteral},`);
  }
  lines.push("  success: function (response) {", "    console.log(response);", "  }", "});");
  return lines.join("\n");
}

interface HttpTarget {
  secure: boolean;
  host: string;
  path: string;
  port: number;
}

/** Where Node's http module is pointed: an empty URL is the local host over plain HTTP. */
function nodeHttpTarget(url: string): HttpTarget {
  let parsed: URL;
  try {
    parsed = new URL(url === "" ? "http://localhost/" : url);
  } catch {
    return { secure: false, host: "localhost", path: url, port: 80 };
  }
  const secure = parsed.protocol === "https:";
  const port = parsed.port !== "" ? Number(parsed.port) : secure ? 443 : 80;
  return { secure, host: parsed.hostname, path: parsed.pathname + parsed.search, port };
}

export function nodeHttpSnippet(request: SnippetRequest): string {
  const target = nodeHttpTarget(request.url);
  const headers = headerBlock(snippetHeaders(request), "  ");
  const lines = [
    `const http = require(${stringLiteral(target.secure ? "https" : "http")});`,
    "",
    "const options = {",
    `  hostname: ${stringLiteral(target.host)},`,
    `  port: ${target.port},`,
    `  path: ${stringLiteral(target.path)},`,
    `  method: ${stringLiteral(request.method.toUpperCase())},`,
    headers === undefined ? "  headers: {}" : `  ${headers}`,
    "};",
    "",
    "const req = http.request(options, (res) => {",
    "  let data = '';",
    "  res.on('data', (chunk) => { data += chunk; });",
    "  res.on('end', () => { console.log(data); });",
    "});",
    "",
    "req.on('error', (error) => {",
    "  console.error(error);",
    "});",
    "",
  ];
  const body = plainBody(request);
  if (body !== undefined) lines.push(`req.write(${stringLiteral(body)});`);
  lines.push("req.end();");
  return lines.join("\n");
}
