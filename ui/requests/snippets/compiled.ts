// Go, Java, C# and Rust: the request written out for each language's usual HTTP client.
import { goStringLiteral, rustStringLiteral } from "./literals";
import { plainBody, snippetHeaders, stringLiteral } from "./shared";
import type { SnippetRequest } from "./snippetRequest";

const isContentTypeKey = (key: string): boolean => key.toLowerCase() === "content-type";

/** The first Content-Type the snippet sends, else JSON's. */
function mediaType(request: SnippetRequest): string {
  return snippetHeaders(request).find((header) => isContentTypeKey(header.key))?.value ?? "application/json";
}

export function goSnippet(request: SnippetRequest): string {
  const body = plainBody(request);
  const method = goStringLiteral(request.method.toUpperCase());
  const url = goStringLiteral(request.url);
  const lines = ["package main", "", "import (", '  "fmt"', '  "io"', '  "net/http"'];
  if (body !== undefined) lines.push('  "strings"');
  lines.push(")", "", "func main() {");
  if (body !== undefined) {
    lines.push(`  payload := strings.NewReader(${goStringLiteral(body)})`, `  req, err := http.NewRequest(${method}, ${url}, payload)`);
  } else {
    lines.push(`  req, err := http.NewRequest(${method}, ${url}, nil)`);
  }
  lines.push("  if err != nil {", "    panic(err)", "  }");
  for (const header of snippetHeaders(request)) lines.push(`  req.Header.Set(${goStringLiteral(header.key)}, ${goStringLiteral(header.value)})`);
  lines.push(
    "  res, err := http.DefaultClient.Do(req)",
    "  if err != nil {",
    "    panic(err)",
    "  }",
    "  defer res.Body.Close()",
    "  body, _ := io.ReadAll(res.Body)",
    "  fmt.Println(string(body))",
    "}",
  );
  return lines.join("\n");
}

const OKHTTP_BODY_CALLS: Readonly<Record<string, string>> = { POST: "post", PUT: "put", PATCH: "patch", DELETE: "delete" };

export function okhttpSnippet(request: SnippetRequest): string {
  const method = request.method.toUpperCase();
  const body = plainBody(request);
  const lines = ["OkHttpClient client = new OkHttpClient();", ""];
  if (body !== undefined) {
    lines.push(
      `MediaType mediaType = MediaType.parse(${stringLiteral(mediaType(request))});`,
      `RequestBody body = RequestBody.create(${stringLiteral(body)}, mediaType);`,
    );
  }
  lines.push("Request request = new Request.Builder()", `  .url(${stringLiteral(request.url)})`);
  if (body !== undefined) {
    const call = Object.hasOwn(OKHTTP_BODY_CALLS, method) ? OKHTTP_BODY_CALLS[method] : undefined;
    lines.push(call ? `  .${call}(body)` : `  .method(${stringLiteral(method)}, body)`);
  } else if (method !== "GET") {
    lines.push(`  .method(${stringLiteral(method)}, null)`);
  }
  for (const header of snippetHeaders(request)) {
    // The body carries its media type; a second Content-Type header would clash with it.
    if (body !== undefined && isContentTypeKey(header.key)) continue;
    lines.push(`  .addHeader(${stringLiteral(header.key)}, ${stringLiteral(header.value)})`);
  }
  lines.push(
    "  .build();",
    "",
    "try (Response response = client.newCall(request).execute()) {",
    "  System.out.println(response.body().string());",
    "}",
  );
  return lines.join("\n");
}

const CSHARP_METHODS = new Set(["GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS", "TRACE", "PATCH"]);

function csharpMethod(method: string): string {
  if (CSHARP_METHODS.has(method)) return method.charAt(0) + method.slice(1).toLowerCase();
  // Through the literal writer: the method is the draft's own text.
  return `Parse(${stringLiteral(method)})`;
}

export function httpClientCsharpSnippet(request: SnippetRequest): string {
  const method = request.method.toUpperCase();
  const lines = [
    "using var client = new HttpClient();",
    `using var request = new HttpRequestMessage(HttpMethod.${csharpMethod(method)}, ${stringLiteral(request.url)});`,
  ];
  for (const header of snippetHeaders(request)) {
    // Content-Type belongs to the content, not to the request's headers.
    if (isContentTypeKey(header.key)) continue;
    lines.push(`request.Headers.TryAddWithoutValidation(${stringLiteral(header.key)}, ${stringLiteral(header.value)});`);
  }
  const body = plainBody(request);
  if (body !== undefined) {
    lines.push(`request.Content = new StringContent(${stringLiteral(body)}, System.Text.Encoding.UTF8, ${stringLiteral(mediaType(request))});`);
  }
  lines.push(
    "using var response = await client.SendAsync(request);",
    "var responseBody = await response.Content.ReadAsStringAsync();",
    "Console.WriteLine(responseBody);",
  );
  return lines.join("\n");
}

const REQWEST_BUILDERS = new Set(["get", "post", "put", "delete", "patch", "head"]);

export function reqwestSnippet(request: SnippetRequest): string {
  const method = request.method.toLowerCase();
  const url = rustStringLiteral(request.url);
  // Any other method goes through the client's general call, which takes the method by name.
  const start = REQWEST_BUILDERS.has(method)
    ? `client.${method}(${url})`
    : `client.request(reqwest::Method::from_bytes(${rustStringLiteral(request.method.toUpperCase())}.as_bytes())?, ${url})`;
  const lines = [
    "use reqwest;",
    "",
    "#[tokio::main]",
    "async fn main() -> Result<(), Box<dyn std::error::Error>> {",
    "  let client = reqwest::Client::new();",
    `  let mut request = ${start};`,
  ];
  for (const header of snippetHeaders(request)) {
    lines.push(`  request = request.header(${rustStringLiteral(header.key)}, ${rustStringLiteral(header.value)});`);
  }
  const body = plainBody(request);
  if (body !== undefined) lines.push(`  request = request.body(${rustStringLiteral(body)});`);
  lines.push("  let response = request.send().await?;", '  println!("{}", response.text().await?);', "  Ok(())", "}");
  return lines.join("\n");
}
