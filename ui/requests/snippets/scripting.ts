// PHP and Ruby: both interpolate inside double-quoted strings, so every
// literal goes through that language's own writer.
import { phpStringLiteral, rubyStringLiteral } from "./literals";
import { plainBody, snippetHeaders } from "./shared";
import type { SnippetRequest } from "./snippetRequest";

export function phpCurlSnippet(request: SnippetRequest): string {
  const lines = [
    "$curl = curl_init();",
    "",
    "curl_setopt_array($curl, [",
    `  CURLOPT_URL => ${phpStringLiteral(request.url)},`,
    "  CURLOPT_RETURNTRANSFER => true,",
    `  CURLOPT_CUSTOMREQUEST => ${phpStringLiteral(request.method.toUpperCase())},`,
  ];
  const headers = snippetHeaders(request);
  if (headers.length > 0) {
    lines.push(
      "  CURLOPT_HTTPHEADER => [",
      headers.map((header) => `  ${phpStringLiteral(`${header.key}: ${header.value}`)}`).join(",\n"),
      "  ],",
    );
  }
  const body = plainBody(request);
  if (body !== undefined) lines.push(`  CURLOPT_POSTFIELDS => ${phpStringLiteral(body)},`);
  lines.push("]);", "", "$response = curl_exec($curl);", "curl_close($curl);", "echo $response;");
  return lines.join("\n");
}

function isHttpsUrl(url: string): boolean {
  try {
    return new URL(url).protocol === "https:";
  } catch {
    return false;
  }
}

const RUBY_CLASSES: Readonly<Record<string, string>> = {
  GET: "Get",
  POST: "Post",
  PUT: "Put",
  PATCH: "Patch",
  DELETE: "Delete",
  HEAD: "Head",
  OPTIONS: "Options",
};

export function rubyNetHttpSnippet(request: SnippetRequest): string {
  const method = request.method.toUpperCase();
  const requestClass = Object.hasOwn(RUBY_CLASSES, method) ? RUBY_CLASSES[method] : "Get";
  const lines = ["require 'net/http'", "require 'uri'", "", `uri = URI(${rubyStringLiteral(request.url)})`, "http = Net::HTTP.new(uri.host, uri.port)"];
  if (isHttpsUrl(request.url)) lines.push("http.use_ssl = true");
  lines.push(`request = Net::HTTP::${requestClass}.new(uri)`);
  for (const header of snippetHeaders(request)) lines.push(`request[${rubyStringLiteral(header.key)}] = ${rubyStringLiteral(header.value)}`);
  const body = plainBody(request);
  if (body !== undefined) lines.push(`request.body = ${rubyStringLiteral(body)}`);
  lines.push("response = http.request(request)", "puts response.body");
  return lines.join("\n");
}
