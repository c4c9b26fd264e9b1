import type { SnippetHeader, SnippetRequest } from "./snippetRequest";

export function snippetHasBody(request: SnippetRequest): boolean {
  if (request.bodyType === "form-data") return (request.formData ?? []).length > 0;
  return request.bodyType !== "none" && typeof request.body === "string" && request.body !== "";
}

const isContentType = (header: SnippetHeader): boolean => header.key.toLowerCase() === "content-type";

const CONTENT_TYPE_BY_BODY: Readonly<Record<string, string>> = {
  json: "application/json",
  graphql: "application/json",
  xml: "application/xml",
  html: "text/html",
  "x-www-form-urlencoded": "application/x-www-form-urlencoded",
};

export function snippetContentType(request: SnippetRequest): string | undefined {
  const header = request.headers.find(isContentType);
  if (header) return header.value;
  return Object.hasOwn(CONTENT_TYPE_BY_BODY, request.bodyType) ? CONTENT_TYPE_BY_BODY[request.bodyType] : undefined;
}

/** The request's headers, plus a Content-Type for a body that implies one and has none. */
export function snippetHeaders(request: SnippetRequest): SnippetHeader[] {
  const headers = [...request.headers];
  if (headers.some(isContentType) || !snippetHasBody(request) || request.bodyType === "form-data") return headers;
  const contentType = snippetContentType(request);
  if (contentType !== undefined) headers.push({ key: "Content-Type", value: contentType });
  return headers;
}

export function isJsonText(body: string): boolean {
  try {
    JSON.parse(body);
    return true;
  } catch {
    return false;
  }
}

/** Whether the body is written as code (a JSON or GraphQL body that parses). */
export function isParsedJsonBody(request: SnippetRequest): boolean {
  return (
    (request.bodyType === "json" || request.bodyType === "graphql") &&
    snippetHasBody(request) &&
    typeof request.body === "string" &&
    isJsonText(request.body)
  );
}

/** One shell word: the text in single quotes, each quote inside closed, escaped and reopened. */
export function shellQuote(value: string): string {
  return `'${value.replace(/'/g, "'\\''")}'`;
}

/**
 * A double-quoted string as JSON writes it (RFC 8259). JavaScript, Python,
 * Go, Java and C# all read this form unchanged.
 */
export function stringLiteral(value: string): string {
  return JSON.stringify(value);
}

/** The body for the JavaScript generators: JSON as code, everything else as a string. */
export function snippetBodyLiteral(request: SnippetRequest): string | undefined {
  if (!snippetHasBody(request) || request.bodyType === "form-data" || typeof request.body !== "string") return undefined;
  return isParsedJsonBody(request) ? request.body : stringLiteral(request.body);
}

/** The body text when the request has one that is not form data. */
export function plainBody(request: SnippetRequest): string | undefined {
  if (request.bodyType === "form-data" || !snippetHasBody(request)) return undefined;
  return request.body;
}

/** Entries written one per line at an indent, joined by a comma and a line break. */
export function entryLines(entries: readonly string[], indent: string): string {
  return entries.map((entry) => indent + entry).join(",\n");
}
