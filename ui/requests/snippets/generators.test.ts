// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createRequestDraft, type KeyValueEntry, type RequestDraft } from "../../foundation/model";
import { CODEGEN_GENERATORS, CODEGEN_LANGUAGES, generateCodeSnippet } from "./index";

const row = (key: string, value: string, enabled = true): KeyValueEntry => ({ id: `row-${key}`, key, value, enabled });

const draft = (fields: Partial<RequestDraft>): RequestDraft => ({ ...createRequestDraft("Snippet"), ...fields });

const snippet = (request: RequestDraft, languageId: string, clientId: string, variables: Record<string, string> = {}, interpolateVariables = true) =>
  generateCodeSnippet(request, variables, { languageId, clientId, interpolateVariables });

const GET_PLAIN = draft({ url: "https://api.example.com/users" });

// A typed Authorization header is dropped; the bearer one follows the request's own headers.
const POST_JSON = draft({
  method: "post",
  url: "https://api.example.com/users",
  headers: [row("X-Trace", "1"), row("authorization", "typed"), row("X-Off", "no", false)],
  bodyType: "json",
  body: '{"name":"Ada","admin":false,"team":null}',
  auth: { type: "bearer", bearer: { token: "tok" } },
});

const FORM = draft({
  method: "POST",
  url: "http://localhost:8080/upload",
  bodyType: "form-data",
  formDataFields: [
    { id: "a", key: "title", type: "text", value: "@notes.txt", enabled: true },
    { id: "b", key: "doc", type: "file", value: "2 files", enabled: true, filePaths: ["/tmp/a.pdf", "/tmp/b*/c.pdf"] },
  ],
});

const lines = (...parts: string[]) => parts.join("\n");

interface FullTextCase {
  languageId: string;
  clientId: string;
  get: string;
  postJson: string;
}

const FETCH_POST = lines(
  'const response = await fetch("https://api.example.com/users", {',
  '  method: "POST",',
  "  headers: {",
  '    "X-Trace": "1",',
  '    "Authorization": "Bearer tok",',
  '    "Content-Type": "application/json"',
  "  },",
  '  body: JSON.stringify({"name":"Ada","admin":false,"team":null})',
  "});",
  "",
  "const data = await response.json();",
  "console.log(data);",
);
const FETCH_GET = lines(
  'const response = await fetch("https://api.example.com/users", {',
  '  method: "GET"',
  "});",
  "",
  "const data = await response.json();",
  "console.log(data);",
);
const AXIOS_GET = lines(
  "import axios from 'axios';",
  "",
  "const response = await axios({",
  '  method: "get",',
  '  url: "https://api.example.com/users"',
  "});",
  "",
  "console.log(response.data);",
);
const AXIOS_POST = lines(
  "import axios from 'axios';",
  "",
  "const response = await axios({",
  '  method: "post",',
  '  url: "https://api.example.com/users",',
  "  headers: {",
  '    "X-Trace": "1",',
  '    "Authorization": "Bearer tok",',
  '    "Content-Type": "application/json"',
  "  },",
  '  data: {"name":"Ada","admin":false,"team":null}',
  "});",
  "",
  "console.log(response.data);",
);
const BODY_LITERAL = '"{\\"name\\":\\"Ada\\",\\"admin\\":false,\\"team\\":null}"';

const FULL_TEXTS: FullTextCase[] = [
  {
    languageId: "shell",
    clientId: "curl",
    get: "curl 'https://api.example.com/users'",
    postJson: lines(
      "curl \\",
      "  --request POST \\",
      "  'https://api.example.com/users' \\",
      "  --header 'X-Trace: 1' \\",
      "  --header 'Authorization: Bearer tok' \\",
      "  --header 'Content-Type: application/json' \\",
      `  --data-raw '{"name":"Ada","admin":false,"team":null}'`,
    ),
  },
  {
    languageId: "shell",
    clientId: "httpie",
    get: "http GET 'https://api.example.com/users'",
    postJson: lines(
      "http POST 'https://api.example.com/users' \\",
      "  'X-Trace:1' \\",
      "  'Authorization:Bearer tok' \\",
      "  'Content-Type:application/json' \\",
      `  <<< '{"name":"Ada","admin":false,"team":null}'`,
    ),
  },
  {
    languageId: "shell",
    clientId: "wget",
    get: "wget 'https://api.example.com/users' -O -",
    postJson: lines(
      "wget \\",
      "  --method=POST \\",
      "  --header='X-Trace: 1' \\",
      "  --header='Authorization: Bearer tok' \\",
      "  --header='Content-Type: application/json' \\",
      `  --body-data='{"name":"Ada","admin":false,"team":null}' \\`,
      "  'https://api.example.com/users' \\",
      "  -O -",
    ),
  },
  { languageId: "javascript", clientId: "fetch", get: FETCH_GET, postJson: FETCH_POST },
  { languageId: "nodejs", clientId: "fetch", get: FETCH_GET, postJson: FETCH_POST },
  { languageId: "javascript", clientId: "axios", get: AXIOS_GET, postJson: AXIOS_POST },
  { languageId: "nodejs", clientId: "axios", get: AXIOS_GET, postJson: AXIOS_POST },
  {
    languageId: "javascript",
    clientId: "xhr",
    get: lines(
      "const xhr = new XMLHttpRequest();",
      'xhr.open("GET", "https://api.example.com/users");',
      "xhr.onload = function () {",
      "  console.log(xhr.responseText);",
      "};",
      "xhr.send();",
    ),
    postJson: lines(
      "const xhr = new XMLHttpRequest();",
      'xhr.open("POST", "https://api.example.com/users");',
      'xhr.setRequestHeader("X-Trace", "1");',
      'xhr.setRequestHeader("Authorization", "Bearer tok");',
      'xhr.setRequestHeader("Content-Type", "application/json");',
      "xhr.onload = function () {",
      "  console.log(xhr.responseText);",
      "};",
      'xhr.send(JSON.stringify({"name":"Ada","admin":false,"team":null}));',
    ),
  },
  {
    languageId: "javascript",
    clientId: "jquery",
    get: lines(
      "$.ajax({",
      '  url: "https://api.example.com/users",',
      '  method: "GET",',
      "  success: function (response) {",
      "    console.log(response);",
      "  }",
      "});",
    ),
    postJson: lines(
      "$.ajax({",
      '  url: "https://api.example.com/users",',
      '  method: "POST",',
      "  headers: {",
      '    "X-Trace": "1",',
      '    "Authorization": "Bearer tok",',
      '    "Content-Type": "application/json"',
      "  },",
      '  data: JSON.stringify({"name":"Ada","admin":false,"team":null}),',
      '  contentType: "application/json",',
      "  success: function (response) {",
      "    console.log(response);",
      "  }",
      "});",
    ),
  },
  {
    languageId: "nodejs",
    clientId: "native-http",
    get: lines(
      'const http = require("https");',
      "",
      "const options = {",
      '  hostname: "api.example.com",',
      "  port: 443,",
      '  path: "/users",',
      '  method: "GET",',
      "  headers: {}",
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
      "req.end();",
    ),
    postJson: lines(
      'const http = require("https");',
      "",
      "const options = {",
      '  hostname: "api.example.com",',
      "  port: 443,",
      '  path: "/users",',
      '  method: "POST",',
      "  headers: {",
      '    "X-Trace": "1",',
      '    "Authorization": "Bearer tok",',
      '    "Content-Type": "application/json"',
      "  }",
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
      `req.write(${BODY_LITERAL});`,
      "req.end();",
    ),
  },
  {
    languageId: "python",
    clientId: "requests",
    get: lines("import requests", "", "", 'response = requests.get("https://api.example.com/users")', "print(response.text)"),
    postJson: lines(
      "import requests",
      "",
      "headers = {",
      '    "X-Trace": "1",',
      '    "Authorization": "Bearer tok",',
      '    "Content-Type": "application/json"',
      "}",
      // JSON's false and null are written as Python's False and None.
      'payload = {"name":"Ada","admin":False,"team":None}',
      "",
      "response = requests.post(",
      '  "https://api.example.com/users",',
      "  headers=headers,",
      "  json=payload",
      ")",
      "print(response.text)",
    ),
  },
  {
    languageId: "python",
    clientId: "http-client",
    get: lines(
      "import http.client",
      "",
      'conn = http.client.HTTPSConnection("api.example.com")',
      "",
      "headers = {}",
      'conn.request("GET", "/users", headers=headers)',
      "res = conn.getresponse()",
      "print(res.read().decode())",
    ),
    postJson: lines(
      "import http.client",
      "",
      'conn = http.client.HTTPSConnection("api.example.com")',
      "",
      "headers = {",
      '    "X-Trace": "1",',
      '    "Authorization": "Bearer tok",',
      '    "Content-Type": "application/json"',
      "}",
      `body = ${BODY_LITERAL}`,
      'conn.request("POST", "/users", body, headers)',
      "res = conn.getresponse()",
      "print(res.read().decode())",
    ),
  },
  {
    languageId: "go",
    clientId: "net-http",
    get: lines(
      "package main",
      "",
      "import (",
      '  "fmt"',
      '  "io"',
      '  "net/http"',
      ")",
      "",
      "func main() {",
      '  req, err := http.NewRequest("GET", "https://api.example.com/users", nil)',
      "  if err != nil {",
      "    panic(err)",
      "  }",
      "  res, err := http.DefaultClient.Do(req)",
      "  if err != nil {",
      "    panic(err)",
      "  }",
      "  defer res.Body.Close()",
      "  body, _ := io.ReadAll(res.Body)",
      "  fmt.Println(string(body))",
      "}",
    ),
    postJson: lines(
      "package main",
      "",
      "import (",
      '  "fmt"',
      '  "io"',
      '  "net/http"',
      '  "strings"',
      ")",
      "",
      "func main() {",
      `  payload := strings.NewReader(${BODY_LITERAL})`,
      '  req, err := http.NewRequest("POST", "https://api.example.com/users", payload)',
      "  if err != nil {",
      "    panic(err)",
      "  }",
      '  req.Header.Set("X-Trace", "1")',
      '  req.Header.Set("Authorization", "Bearer tok")',
      '  req.Header.Set("Content-Type", "application/json")',
      "  res, err := http.DefaultClient.Do(req)",
      "  if err != nil {",
      "    panic(err)",
      "  }",
      "  defer res.Body.Close()",
      "  body, _ := io.ReadAll(res.Body)",
      "  fmt.Println(string(body))",
      "}",
    ),
  },
  {
    languageId: "java",
    clientId: "okhttp",
    get: lines(
      "OkHttpClient client = new OkHttpClient();",
      "",
      "Request request = new Request.Builder()",
      '  .url("https://api.example.com/users")',
      "  .build();",
      "",
      "try (Response response = client.newCall(request).execute()) {",
      "  System.out.println(response.body().string());",
      "}",
    ),
    postJson: lines(
      "OkHttpClient client = new OkHttpClient();",
      "",
      'MediaType mediaType = MediaType.parse("application/json");',
      `RequestBody body = RequestBody.create(${BODY_LITERAL}, mediaType);`,
      "Request request = new Request.Builder()",
      '  .url("https://api.example.com/users")',
      "  .post(body)",
      '  .addHeader("X-Trace", "1")',
      '  .addHeader("Authorization", "Bearer tok")',
      "  .build();",
      "",
      "try (Response response = client.newCall(request).execute()) {",
      "  System.out.println(response.body().string());",
      "}",
    ),
  },
  {
    languageId: "csharp",
    clientId: "httpclient",
    get: lines(
      "using var client = new HttpClient();",
      'using var request = new HttpRequestMessage(HttpMethod.Get, "https://api.example.com/users");',
      "using var response = await client.SendAsync(request);",
      "var responseBody = await response.Content.ReadAsStringAsync();",
      "Console.WriteLine(responseBody);",
    ),
    postJson: lines(
      "using var client = new HttpClient();",
      'using var request = new HttpRequestMessage(HttpMethod.Post, "https://api.example.com/users");',
      'request.Headers.TryAddWithoutValidation("X-Trace", "1");',
      'request.Headers.TryAddWithoutValidation("Authorization", "Bearer tok");',
      `request.Content = new StringContent(${BODY_LITERAL}, System.Text.Encoding.UTF8, "application/json");`,
      "using var response = await client.SendAsync(request);",
      "var responseBody = await response.Content.ReadAsStringAsync();",
      "Console.WriteLine(responseBody);",
    ),
  },
  {
    languageId: "php",
    clientId: "curl",
    get: lines(
      "$curl = curl_init();",
      "",
      "curl_setopt_array($curl, [",
      '  CURLOPT_URL => "https://api.example.com/users",',
      "  CURLOPT_RETURNTRANSFER => true,",
      '  CURLOPT_CUSTOMREQUEST => "GET",',
      "]);",
      "",
      "$response = curl_exec($curl);",
      "curl_close($curl);",
      "echo $response;",
    ),
    postJson: lines(
      "$curl = curl_init();",
      "",
      "curl_setopt_array($curl, [",
      '  CURLOPT_URL => "https://api.example.com/users",',
      "  CURLOPT_RETURNTRANSFER => true,",
      '  CURLOPT_CUSTOMREQUEST => "POST",',
      "  CURLOPT_HTTPHEADER => [",
      '  "X-Trace: 1",',
      '  "Authorization: Bearer tok",',
      '  "Content-Type: application/json"',
      "  ],",
      `  CURLOPT_POSTFIELDS => ${BODY_LITERAL},`,
      "]);",
      "",
      "$response = curl_exec($curl);",
      "curl_close($curl);",
      "echo $response;",
    ),
  },
  {
    languageId: "ruby",
    clientId: "net-http",
    get: lines(
      "require 'net/http'",
      "require 'uri'",
      "",
      'uri = URI("https://api.example.com/users")',
      "http = Net::HTTP.new(uri.host, uri.port)",
      "http.use_ssl = true",
      "request = Net::HTTP::Get.new(uri)",
      "response = http.request(request)",
      "puts response.body",
    ),
    postJson: lines(
      "require 'net/http'",
      "require 'uri'",
      "",
      'uri = URI("https://api.example.com/users")',
      "http = Net::HTTP.new(uri.host, uri.port)",
      "http.use_ssl = true",
      "request = Net::HTTP::Post.new(uri)",
      'request["X-Trace"] = "1"',
      'request["Authorization"] = "Bearer tok"',
      'request["Content-Type"] = "application/json"',
      `request.body = ${BODY_LITERAL}`,
      "response = http.request(request)",
      "puts response.body",
    ),
  },
  {
    languageId: "rust",
    clientId: "reqwest",
    get: lines(
      "use reqwest;",
      "",
      "#[tokio::main]",
      "async fn main() -> Result<(), Box<dyn std::error::Error>> {",
      "  let client = reqwest::Client::new();",
      '  let mut request = client.get("https://api.example.com/users");',
      "  let response = request.send().await?;",
      '  println!("{}", response.text().await?);',
      "  Ok(())",
      "}",
    ),
    postJson: lines(
      "use reqwest;",
      "",
      "#[tokio::main]",
      "async fn main() -> Result<(), Box<dyn std::error::Error>> {",
      "  let client = reqwest::Client::new();",
      '  let mut request = client.post("https://api.example.com/users");',
      '  request = request.header("X-Trace", "1");',
      '  request = request.header("Authorization", "Bearer tok");',
      '  request = request.header("Content-Type", "application/json");',
      `  request = request.body(${BODY_LITERAL});`,
      "  let response = request.send().await?;",
      '  println!("{}", response.text().await?);',
      "  Ok(())",
      "}",
    ),
  },
];

describe("the generators' full texts", () => {
  it("cover every language and client pair of the picker, and only those", () => {
    const pairs = CODEGEN_LANGUAGES.flatMap((language) => language.clients.map((client) => `${language.id}/${client.id}`));
    const generators = Object.entries(CODEGEN_GENERATORS).flatMap(([language, clients]) => Object.keys(clients).map((client) => `${language}/${client}`));
    expect(generators.sort()).toEqual([...pairs].sort());
    expect(pairs).toHaveLength(18);
    expect(FULL_TEXTS.map((row) => `${row.languageId}/${row.clientId}`).sort()).toEqual([...pairs].sort());
  });

  it.each(FULL_TEXTS)("writes a GET without headers for $languageId $clientId", ({ languageId, clientId, get }) => {
    expect(snippet(GET_PLAIN, languageId, clientId)).toBe(get);
  });

  it.each(FULL_TEXTS)("writes a bearer POST with a JSON body for $languageId $clientId", ({ languageId, clientId, postJson }) => {
    expect(snippet(POST_JSON, languageId, clientId)).toBe(postJson);
  });
});

describe("form data", () => {
  const FETCH_FORM = lines(
    "const formData = new FormData();",
    'formData.append("title", "@notes.txt");',
    'formData.append("doc", /* file: /tmp/a.pdf */);',
    // A "*/" inside the path would close the comment and leave the rest as code.
    'formData.append("doc", /* file: /tmp/b*\\/c.pdf */);',
    "",
    'const response = await fetch("http://localhost:8080/upload", {',
    '  method: "POST",',
    "  body: formData",
    "});",
    "",
    "const data = await response.json();",
    "console.log(data);",
  );

  const cases = [
    {
      languageId: "shell",
      clientId: "curl",
      // --form-string keeps "@notes.txt" a text; --form would upload that file.
      expected: lines(
        "curl \\",
        "  --request POST \\",
        "  'http://localhost:8080/upload' \\",
        "  --form-string 'title=@notes.txt' \\",
        "  --form 'doc=@/tmp/a.pdf' \\",
        "  --form 'doc=@/tmp/b*/c.pdf'",
      ),
    },
    {
      languageId: "shell",
      clientId: "httpie",
      // Without --multipart HTTPie sends the items as JSON; "\@" keeps the text from naming a file.
      expected: lines(
        "http --multipart POST 'http://localhost:8080/upload' \\",
        "  'title=\\@notes.txt' \\",
        "  'doc@/tmp/a.pdf' \\",
        "  'doc@/tmp/b*/c.pdf'",
      ),
    },
    { languageId: "javascript", clientId: "fetch", expected: FETCH_FORM },
    { languageId: "nodejs", clientId: "fetch", expected: FETCH_FORM },
    {
      languageId: "nodejs",
      clientId: "axios",
      expected: lines(
        "import axios from 'axios';",
        "",
        "const formData = new FormData();",
        'formData.append("title", "@notes.txt");',
        'formData.append("doc", /* file: /tmp/a.pdf */);',
        'formData.append("doc", /* file: /tmp/b*\\/c.pdf */);',
        "",
        "const response = await axios({",
        '  method: "post",',
        '  url: "http://localhost:8080/upload",',
        "  data: formData",
        "});",
        "",
        "console.log(response.data);",
      ),
    },
    {
      languageId: "python",
      clientId: "requests",
      // Two files under one key: a dict would keep only the second.
      expected: lines(
        "import requests",
        "",
        "data = {",
        '    "title": "@notes.txt"',
        "}",
        "files = [",
        `    ("doc", open("/tmp/a.pdf", 'rb')),`,
        `    ("doc", open("/tmp/b*/c.pdf", 'rb'))`,
        "]",
        "",
        "response = requests.post(",
        '  "http://localhost:8080/upload",',
        "  data=data,",
        "  files=files",
        ")",
        "print(response.text)",
      ),
    },
  ];

  it.each(cases)("is written part by part for $languageId $clientId", ({ languageId, clientId, expected }) => {
    expect(snippet(FORM, languageId, clientId)).toBe(expected);
  });

  it("keeps the dict form in the requests snippet when every key is its own", () => {
    const single = draft({ ...FORM, formDataFields: [{ id: "b", key: "doc", type: "file", value: "a.pdf", enabled: true, filePaths: ["/tmp/a.pdf"] }] });
    expect(snippet(single, "python", "requests")).toContain(`files = {\n    "doc": open("/tmp/a.pdf", 'rb')\n}`);
  });

  const noBody: Array<[string, string, RegExp]> = [
    ["javascript", "xhr", /xhr\.send\(\);$/],
    ["javascript", "jquery", /^(?![\s\S]*data:)/],
    ["go", "net-http", /http\.NewRequest\("POST", "http:\/\/localhost:8080\/upload", nil\)/],
    ["java", "okhttp", /\.method\("POST", null\)/],
    ["csharp", "httpclient", /^(?![\s\S]*request\.Content)[\s\S]*SendAsync/],
    ["php", "curl", /^(?![\s\S]*POSTFIELDS)/],
    ["ruby", "net-http", /^(?![\s\S]*request\.body)/],
    ["rust", "reqwest", /^(?![\s\S]*request\.body)/],
    ["shell", "wget", /^(?![\s\S]*body-data)/],
  ];
  it.each(noBody)("is not written by %s %s", (languageId, clientId, pattern) => {
    const text = snippet(FORM, languageId, clientId);
    expect(text).toMatch(pattern);
    expect(text).not.toContain("notes.txt");
  });
});

describe("values that a language would read as code", () => {
  // A quote of each kind, both interpolation forms of PHP and Ruby, a backslash and non-ASCII.
  const VALUE = `it's "q" $HOME {$x} #{x} #$y \\ é`;
  const request = draft({ url: "http://127.0.0.1/", headers: [row("X-Note", VALUE)] });
  const JSON_FORM = '"it\'s \\"q\\" $HOME {$x} #{x} #$y \\\\ é"';

  const cases: Array<[string, string, string]> = [
    ["shell", "curl", `--header 'X-Note: it'\\''s "q" $HOME {$x} #{x} #$y \\ é'`],
    ["shell", "httpie", `'X-Note:it'\\''s "q" $HOME {$x} #{x} #$y \\ é'`],
    ["shell", "wget", `--header='X-Note: it'\\''s "q" $HOME {$x} #{x} #$y \\ é'`],
    ["javascript", "fetch", `"X-Note": ${JSON_FORM}`],
    ["javascript", "axios", `"X-Note": ${JSON_FORM}`],
    ["javascript", "xhr", `xhr.setRequestHeader("X-Note", ${JSON_FORM});`],
    ["javascript", "jquery", `"X-Note": ${JSON_FORM}`],
    ["nodejs", "native-http", `"X-Note": ${JSON_FORM}`],
    ["python", "requests", `"X-Note": ${JSON_FORM}`],
    ["python", "http-client", `"X-Note": ${JSON_FORM}`],
    ["go", "net-http", `req.Header.Set("X-Note", ${JSON_FORM})`],
    ["java", "okhttp", `.addHeader("X-Note", ${JSON_FORM})`],
    ["csharp", "httpclient", `request.Headers.TryAddWithoutValidation("X-Note", ${JSON_FORM});`],
    ["php", "curl", `"X-Note: it's \\"q\\" \\$HOME {\\$x} #{x} #\\$y \\\\ é"`],
    ["ruby", "net-http", `request["X-Note"] = "it's \\"q\\" $HOME {$x} \\#{x} \\#$y \\\\ é"`],
    ["rust", "reqwest", `request.header("X-Note", ${JSON_FORM});`],
  ];
  it.each(cases)("are quoted by %s %s", (languageId, clientId, expected) => {
    expect(snippet(request, languageId, clientId)).toContain(expected);
  });
});

describe("methods", () => {
  const query = draft({ method: "QUERY", url: "http://127.0.0.1:8080/search", bodyType: "json", body: '{"q":1}' });
  const cases: Array<[string, string, string]> = [
    ["shell", "curl", "  --request QUERY \\"],
    ["shell", "httpie", "http QUERY 'http://127.0.0.1:8080/search' \\"],
    ["shell", "wget", "  --method=QUERY \\"],
    ["javascript", "fetch", '  method: "QUERY",'],
    ["javascript", "axios", '  method: "query",'],
    ["javascript", "xhr", 'xhr.open("QUERY", "http://127.0.0.1:8080/search");'],
    ["javascript", "jquery", '  method: "QUERY",'],
    ["nodejs", "native-http", '  method: "QUERY",'],
    // requests has no query(); its general call takes the method.
    ["python", "requests", 'response = requests.request(\n  "QUERY",\n  "http://127.0.0.1:8080/search",'],
    ["python", "http-client", 'conn.request("QUERY", "/search", body, headers)'],
    ["go", "net-http", 'http.NewRequest("QUERY", "http://127.0.0.1:8080/search", payload)'],
    ["java", "okhttp", '  .method("QUERY", body)'],
    ["csharp", "httpclient", 'new HttpRequestMessage(HttpMethod.Parse("QUERY"), "http://127.0.0.1:8080/search");'],
    ["php", "curl", '  CURLOPT_CUSTOMREQUEST => "QUERY",'],
    ["ruby", "net-http", "request = Net::HTTP::Get.new(uri)"],
    ["rust", "reqwest", 'let mut request = client.request(reqwest::Method::from_bytes("QUERY".as_bytes())?, "http://127.0.0.1:8080/search");'],
  ];
  it.each(cases)("QUERY is written by %s %s", (languageId, clientId, expected) => {
    expect(snippet(query, languageId, clientId)).toContain(expected);
  });

  it("writes TRACE with Ruby's Get class and C#'s own TRACE member", () => {
    const trace = draft({ method: "TRACE", url: "http://127.0.0.1/" });
    expect(snippet(trace, "ruby", "net-http")).toContain("request = Net::HTTP::Get.new(uri)");
    expect(snippet(trace, "csharp", "httpclient")).toContain("HttpMethod.Trace,");
  });

  it("quotes a method that is not a plain word in the shell snippets and escapes it in C#", () => {
    const odd = draft({ method: 'X"$(id)', url: "http://127.0.0.1/" });
    expect(snippet(odd, "shell", "curl")).toContain(`--request 'X"$(ID)'`);
    expect(snippet(odd, "shell", "wget")).toContain(`--method='X"$(ID)'`);
    expect(snippet(odd, "csharp", "httpclient")).toContain('HttpMethod.Parse("X\\"$(ID)")');
  });

  it("writes an empty method as GET", () => {
    expect(snippet(draft({ method: "", url: "http://127.0.0.1/" }), "shell", "curl")).toBe("curl 'http://127.0.0.1/'");
  });
});

describe("bodies", () => {
  it("writes a JSON body that does not parse as a string in fetch and as data in requests", () => {
    const broken = draft({ method: "POST", url: "http://127.0.0.1/", bodyType: "json", body: "{not json" });
    expect(snippet(broken, "javascript", "fetch")).toContain('  body: "{not json"\n});');
    expect(snippet(broken, "python", "requests")).toContain('data = "{not json"');
  });

  it("writes a JSON body as Python values: numbers keep their digits and strings are Python's", () => {
    const body = '{"big": 12345678901234567890, "ok": true, "none": null, "path": "a\\/b", "text": "true null"}';
    const json = draft({ method: "POST", url: "http://127.0.0.1/", bodyType: "json", body });
    expect(snippet(json, "python", "requests")).toContain(
      'payload = {"big": 12345678901234567890, "ok": True, "none": None, "path": "a/b", "text": "true null"}',
    );
  });

  it("sends a non-ASCII body from Python as UTF-8 bytes", () => {
    const raw = draft({ method: "POST", url: "http://127.0.0.1/", bodyType: "raw", body: "grüße ✓" });
    expect(snippet(raw, "python", "requests")).toContain('data = "grüße ✓".encode()');
    expect(snippet(raw, "python", "http-client")).toContain('body = "grüße ✓".encode()');
  });

  it("escapes control characters by each language's own rule", () => {
    const raw = draft({ method: "POST", url: "http://127.0.0.1/", bodyType: "raw", body: "a\bb\fc\u0001d\ne" });
    expect(snippet(raw, "go", "net-http")).toContain('strings.NewReader("a\\bb\\fc\\u0001d\\ne")');
    expect(snippet(raw, "php", "curl")).toContain('CURLOPT_POSTFIELDS => "a\\x08b\\fc\\u{1}d\\ne",');
    expect(snippet(raw, "rust", "reqwest")).toContain('request.body("a\\u{8}b\\u{c}c\\u{1}d\\ne");');
    expect(snippet(raw, "ruby", "net-http")).toContain('request.body = "a\\bb\\fc\\u0001d\\ne"');
  });

  it("writes a lone surrogate as U+FFFD where the language cannot hold it", () => {
    const raw = draft({ method: "POST", url: "http://127.0.0.1/", bodyType: "raw", body: "a\ud800b" });
    expect(snippet(raw, "go", "net-http")).toContain('strings.NewReader("a\\ufffdb")');
    expect(snippet(raw, "ruby", "net-http")).toContain('request.body = "a\\ufffdb"');
    expect(snippet(raw, "php", "curl")).toContain('CURLOPT_POSTFIELDS => "a\\u{fffd}b",');
    expect(snippet(raw, "rust", "reqwest")).toContain('request.body("a\\u{fffd}b");');
  });

  it("adds the Content-Type that the body type implies", () => {
    const xml = draft({ method: "POST", url: "http://127.0.0.1/", bodyType: "xml", body: "<a/>" });
    expect(snippet(xml, "shell", "curl")).toContain("--header 'Content-Type: application/xml'");
    expect(snippet(xml, "java", "okhttp")).toContain('MediaType.parse("application/xml")');
    const raw = draft({ method: "POST", url: "http://127.0.0.1/", bodyType: "raw", body: "x" });
    expect(snippet(raw, "shell", "curl")).not.toContain("Content-Type");
    expect(snippet(raw, "java", "okhttp")).toContain('MediaType.parse("application/json")');
  });

  it("escapes a header value starting with = or @ in HTTPie so it stays a header", () => {
    const request = draft({ url: "http://127.0.0.1/", headers: [row("X-Eq", "=1"), row("X:Odd", "@file")] });
    expect(snippet(request, "shell", "httpie")).toBe(lines("http GET 'http://127.0.0.1/' \\", "  'X-Eq:\\=1' \\", "  'X\\:Odd:\\@file'"));
  });
});

describe("URLs", () => {
  it("points Node's http at port 443 for https and at localhost for an empty URL", () => {
    // Without parameter rows the URL's own query is sent, so the snippet shows it too.
    expect(snippet(draft({ url: "https://api.example.com/a?b=1" }), "nodejs", "native-http")).toContain(
      '  hostname: "api.example.com",\n  port: 443,\n  path: "/a?b=1",',
    );
    expect(snippet(draft({ url: "" }), "nodejs", "native-http")).toContain('const http = require("http");');
    expect(snippet(draft({ url: "" }), "nodejs", "native-http")).toContain('  hostname: "localhost",\n  port: 80,\n  path: "/",');
  });

  it("falls back to localhost with the text as path for a URL that does not parse", () => {
    const bad = draft({ url: "http://[not a host/x" });
    expect(snippet(bad, "nodejs", "native-http")).toContain('  hostname: "localhost",\n  port: 80,\n  path: "http://[not a host/x",');
    expect(snippet(bad, "python", "http-client")).toContain('conn = http.client.HTTPConnection("localhost")');
    expect(snippet(bad, "ruby", "net-http")).not.toContain("use_ssl");
  });

  it("keeps an explicit port in the http.client host", () => {
    expect(snippet(draft({ url: "https://h.test:8443/p?q=1" }), "python", "http-client")).toContain(
      'conn = http.client.HTTPSConnection("h.test:8443")',
    );
  });
});

describe("generateCodeSnippet", () => {
  it.each([
    ["cobol", "curl"],
    ["python", "curl"],
    ["__proto__", "constructor"],
    ["shell", "toString"],
  ])("gives the cURL snippet for the unknown choice %s %s", (languageId, clientId) => {
    expect(snippet(GET_PLAIN, languageId, clientId)).toBe("curl 'https://api.example.com/users'");
  });
});
