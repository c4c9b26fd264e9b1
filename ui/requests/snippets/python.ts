import { pythonJsonLiteral } from "./literals";
import { entryLines, isParsedJsonBody, plainBody, snippetHeaders, stringLiteral } from "./shared";
import type { SnippetHeader, SnippetRequest } from "./snippetRequest";

// Both clients encode a str body as Latin-1, which fails for most other
// characters and mangles the rest; such a body goes out as its UTF-8 bytes.
function pythonBodyLiteral(body: string): string {
  return /[^\x00-\x7f]/.test(body) ? `${stringLiteral(body)}.encode()` : stringLiteral(body);
}

function dictLines(name: string, entries: readonly string[]): string[] {
  return [`${name} = {`, entryLines(entries, "    "), "}"];
}

type FormEntry = [key: string, value: string];

// A dict keeps only the last of several entries under one key, so two files
// chosen for one field would lose the first; requests also takes a list of pairs.
function formLines(name: string, entries: readonly FormEntry[]): string[] {
  const keys = entries.map(([key]) => key);
  if (new Set(keys).size === keys.length) return dictLines(name, entries.map(([key, value]) => `${key}: ${value}`));
  return [`${name} = [`, entryLines(entries.map(([key, value]) => `(${key}, ${value})`), "    "), "]"];
}

const headerEntries = (headers: readonly SnippetHeader[]): string[] =>
  headers.map((header) => `${stringLiteral(header.key)}: ${stringLiteral(header.value)}`);

// The methods that requests offers a function of their own for.
const REQUESTS_FUNCTIONS = new Set(["get", "post", "put", "patch", "delete", "head", "options"]);

export function requestsSnippet(request: SnippetRequest): string {
  const lines = ["import requests", ""];
  const args: string[] = [];
  const headers = snippetHeaders(request);
  if (headers.length > 0) {
    lines.push(...dictLines("headers", headerEntries(headers)));
    args.push("headers=headers");
  }
  const formData = request.bodyType === "form-data" ? (request.formData ?? []) : [];
  if (formData.length > 0) {
    const textEntries: FormEntry[] = [];
    const fileEntries: FormEntry[] = [];
    for (const part of formData) {
      if (part.type === "file") fileEntries.push([stringLiteral(part.key), `open(${stringLiteral(part.filePath)}, 'rb')`]);
      else textEntries.push([stringLiteral(part.key), stringLiteral(part.value)]);
    }
    if (textEntries.length > 0) {
      lines.push(...formLines("data", textEntries));
      args.push("data=data");
    }
    if (fileEntries.length > 0) {
      lines.push(...formLines("files", fileEntries));
      args.push("files=files");
    }
  } else {
    const body = plainBody(request);
    if (body !== undefined && isParsedJsonBody(request)) {
      // JSON's true, false and null are no Python names: the value is written as a Python literal.
      lines.push(`payload = ${pythonJsonLiteral(body.trim())}`);
      args.push("json=payload");
    } else if (body !== undefined) {
      lines.push(`data = ${pythonBodyLiteral(body)}`);
      args.push("data=data");
    }
  }
  lines.push("");
  const method = request.method.toLowerCase();
  // requests has no function for QUERY, TRACE or other methods; its general call takes the method.
  const named = REQUESTS_FUNCTIONS.has(method);
  const callee = named ? `requests.${method}` : "requests.request";
  const callArgs = named ? [stringLiteral(request.url), ...args] : [stringLiteral(request.method.toUpperCase()), stringLiteral(request.url), ...args];
  if (args.length === 0) lines.push(`response = ${callee}(${callArgs.join(", ")})`);
  else lines.push(`response = ${callee}(`, entryLines(callArgs, "  "), ")");
  lines.push("print(response.text)");
  return lines.join("\n");
}

interface ConnectionTarget {
  secure: boolean;
  host: string;
  path: string;
}

function connectionTarget(url: string): ConnectionTarget {
  let parsed: URL;
  try {
    parsed = new URL(url === "" ? "http://localhost/" : url);
  } catch {
    return { secure: false, host: "localhost", path: url };
  }
  const host = parsed.port !== "" ? `${parsed.hostname}:${parsed.port}` : parsed.hostname;
  return { secure: parsed.protocol === "https:", host, path: parsed.pathname + parsed.search };
}

export function httpClientSnippet(request: SnippetRequest): string {
  const target = connectionTarget(request.url);
  const connection = target.secure ? "HTTPSConnection" : "HTTPConnection";
  const headers = snippetHeaders(request);
  const lines = ["import http.client", "", `conn = http.client.${connection}(${stringLiteral(target.host)})`, ""];
  if (headers.length > 0) lines.push(...dictLines("headers", headerEntries(headers)));
  else lines.push("headers = {}");
  const method = stringLiteral(request.method.toUpperCase());
  const body = plainBody(request);
  if (body !== undefined) {
    lines.push(`body = ${pythonBodyLiteral(body)}`, `conn.request(${method}, ${stringLiteral(target.path)}, body, headers)`);
  } else {
    lines.push(`conn.request(${method}, ${stringLiteral(target.path)}, headers=headers)`);
  }
  lines.push("res = conn.getresponse()", "print(res.read().decode())");
  return lines.join("\n");
}
