import { plainBody, shellQuote, snippetHeaders } from "./shared";
import type { SnippetRequest } from "./snippetRequest";

// A method of plain letters stays bare for reading; anything else the draft
// holds is quoted like every other piece of the request.
function shellWord(value: string): string {
  return /^[A-Za-z0-9._-]+$/.test(value) ? value : shellQuote(value);
}

/** Parts as one line when there are few, else one part per line joined by trailing backslashes. */
function layoutCommand(parts: readonly string[], oneLineUpTo: number): string {
  if (parts.length <= oneLineUpTo) return parts.join(" ");
  return parts.map((part, index) => (index === 0 ? part : `  ${part}`)).join(" \\\n");
}

export function curlSnippet(request: SnippetRequest): string {
  const method = request.method.toUpperCase();
  const parts = ["curl"];
  if (method !== "GET") parts.push(`--request ${shellWord(method)}`);
  parts.push(shellQuote(request.url));
  for (const header of snippetHeaders(request)) parts.push(`--header ${shellQuote(`${header.key}: ${header.value}`)}`);
  const formData = request.bodyType === "form-data" ? (request.formData ?? []) : [];
  if (formData.length > 0) {
    for (const part of formData) {
      // --form would read a text value starting with "@" or "<" as a local
      // file to upload; --form-string sends the text as it is.
      if (part.type === "file") parts.push(`--form ${shellQuote(`${part.key}=@${part.filePath}`)}`);
      else parts.push(`--form-string ${shellQuote(`${part.key}=${part.value}`)}`);
    }
  } else {
    const body = plainBody(request);
    if (body !== undefined) parts.push(`--data-raw ${shellQuote(body)}`);
  }
  return layoutCommand(parts, 2);
}

// HTTPie splits each item at its first separator (":", ";", "=", "@" and
// their pairs) and reads a backslash before one of those characters as the
// character itself. Escaping them keeps a key whole and keeps a value that
// starts with "=" or "@" from turning a header into JSON or text into a file.
const HTTPIE_SEPARATOR = /[:;=@]/g;
const httpieKey = (key: string): string => key.replace(HTTPIE_SEPARATOR, "\\$&");
const httpieValue = (value: string): string => (/^[:;=@]/.test(value) ? `\\${value}` : value);

export function httpieSnippet(request: SnippetRequest): string {
  const method = request.method.toUpperCase();
  const formData = request.bodyType === "form-data" ? (request.formData ?? []) : [];
  // Without --multipart HTTPie sends key=value items as a JSON object and refuses file items.
  const mode = formData.length > 0 ? "--multipart " : "";
  const items = [`http ${mode}${shellWord(method)} ${shellQuote(request.url)}`];
  for (const header of snippetHeaders(request)) items.push(shellQuote(`${httpieKey(header.key)}:${httpieValue(header.value)}`));
  if (formData.length > 0) {
    for (const part of formData) {
      if (part.type === "file") items.push(shellQuote(`${httpieKey(part.key)}@${part.filePath}`));
      else items.push(shellQuote(`${httpieKey(part.key)}=${httpieValue(part.value)}`));
    }
  } else {
    const body = plainBody(request);
    if (body !== undefined) items.push(`<<< ${shellQuote(body)}`);
  }
  return items.join(" \\\n  ");
}

export function wgetSnippet(request: SnippetRequest): string {
  const method = request.method.toUpperCase();
  const parts = ["wget"];
  if (method !== "GET") parts.push(`--method=${shellWord(method)}`);
  for (const header of snippetHeaders(request)) parts.push(`--header=${shellQuote(`${header.key}: ${header.value}`)}`);
  const body = plainBody(request);
  if (body !== undefined) parts.push(`--body-data=${shellQuote(body)}`);
  parts.push(shellQuote(request.url), "-O -");
  return layoutCommand(parts, 3);
}
