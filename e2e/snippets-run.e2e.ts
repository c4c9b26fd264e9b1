// Runs the generated snippets with the real tools and runtimes against a
// loopback echo server, and checks that the server saw the method, headers
// and body the snippet states. A target whose runtime is missing is skipped.
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createServer, type IncomingMessage, type Server } from "node:http";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { afterAll, beforeAll, describe, it, type ExpectStatic } from "vitest";
import { createRequestDraft, type KeyValueEntry, type RequestDraft } from "../ui/foundation/model";
import { generateCodeSnippet, prepareSnippetRequest, snippetHeaders, type SnippetRequest } from "../ui/requests/snippets";
import { listenOnLoopback } from "./support/loopback.mjs";

interface SeenRequest {
  method: string;
  url: string;
  headers: Record<string, string[]>;
  body: Buffer;
}

const seen = new Map<string, SeenRequest>();
let server: Server;
let origin = "";
let workRoot = "";
let uploadPath = "";
let secondUploadPath = "";
const UPLOADS = new Map<string, string>();

function record(request: IncomingMessage, body: Buffer): void {
  const runId = /^\/run\/([^/?]+)/.exec(request.url ?? "")?.[1];
  if (!runId) return;
  seen.set(runId, { method: request.method ?? "", url: request.url ?? "", headers: request.headersDistinct as Record<string, string[]>, body });
}

beforeAll(async () => {
  workRoot = mkdtempSync(join(tmpdir(), "korvane-snippets-"));
  uploadPath = join(workRoot, "upload.txt");
  secondUploadPath = join(workRoot, "second upload.csv");
  UPLOADS.set(uploadPath, "upload line 1\nzweite Zeile ✓\n");
  UPLOADS.set(secondUploadPath, "a,b\n1,2\n");
  for (const [path, content] of UPLOADS) writeFileSync(path, content);
  server = createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => {
      record(request, Buffer.concat(chunks));
      response.writeHead(200, { "Content-Type": "application/json" });
      response.end('{"ok":true}');
    });
  });
  origin = await listenOnLoopback(server);
});

afterAll(async () => {
  await new Promise<void>((resolve) => (server ? server.close(() => resolve()) : resolve()));
  if (workRoot) rmSync(workRoot, { recursive: true, force: true });
});

// Shell words the hostile values try to get run; none may ever take effect.
const HOSTILE = "$(touch pwned1) '; touch pwned2; ' `touch pwned3` \"$(touch pwned4)\" #{`touch pwned5`} {${system('touch pwned6')}} $HOME \\ end";

const row = (key: string, value: string): KeyValueEntry => ({ id: `${key}-row`, key, value, enabled: true });

interface DraftCase {
  name: string;
  build: (url: string) => RequestDraft;
}

const draft = (fields: Partial<RequestDraft>): RequestDraft => ({ ...createRequestDraft("Run"), ...fields });

const CASES: DraftCase[] = [
  { name: "a GET without headers", build: (url) => draft({ url }) },
  {
    name: "a POST with a JSON body",
    build: (url) => draft({ method: "POST", url, bodyType: "json", body: '{\n  "name": "Ada",\n  "active": true,\n  "tags": null,\n  "score": 1.5\n}' }),
  },
  {
    name: "form data with a text starting with @ and two files under one key",
    build: (url) =>
      draft({
        method: "POST",
        url,
        bodyType: "form-data",
        formDataFields: [
          { id: "f1", key: "note", type: "text", value: "@/etc/hostname", enabled: true },
          { id: "f2", key: "plain", type: "text", value: "a b", enabled: true },
          { id: "f3", key: "upload", type: "file", value: "upload.txt", enabled: true, filePaths: [uploadPath, secondUploadPath] },
        ],
      }),
  },
  { name: "basic authentication", build: (url) => draft({ url, auth: { type: "basic", basic: { username: "ada", password: "p@ss:word" } } }) },
  {
    name: "bearer authentication with a raw body",
    build: (url) => draft({ method: "PUT", url, bodyType: "raw", body: "hello", auth: { type: "bearer", bearer: { token: "tok.en" } } }),
  },
  {
    name: "an API key in the query",
    build: (url) =>
      draft({ url, params: [row("q", "a b&c")], auth: { type: "apikey", apikey: { key: "api_key", value: "k#1", addTo: "query" } } }),
  },
  { name: "the QUERY method with a body", build: (url) => draft({ method: "QUERY", url, bodyType: "json", body: '{"select":["id"]}' }) },
  { name: "a header value holding quotes", build: (url) => draft({ url, headers: [row("X-Quote", `it's "quoted"`)] }) },
  {
    name: "hostile values in a header and non-ASCII in the body",
    build: (url) =>
      draft({
        method: "POST",
        url,
        headers: [row("X-Hostile", HOSTILE), row("Content-Type", "text/plain; charset=utf-8")],
        bodyType: "raw",
        body: `${HOSTILE}\nnon-ASCII: é ✓ 😀 \\n tab\t#{1+1} {$x}`,
      }),
  },
];

interface Target {
  language: string;
  client: string;
  file: string;
  /** Why the runtime cannot run here, or nothing. */
  missing: string | undefined;
  command: (file: string) => [string, string[]];
  wrap?: (code: string) => string;
  /** Why this target does not send this case, or nothing. */
  skip?: (request: SnippetRequest) => string | undefined;
  /** The method the snippet is written to send. */
  methodSent?: (method: string) => string;
  /** Whether a JSON body is written as code, so the server sees the same value, not the same text. */
  jsonAsValue?: boolean;
  /** What the tool adds at the end of a body. */
  bodySuffix?: string;
  /** Compiled before running, into `bin`. */
  build?: (file: string) => [string, string[]];
}

function runs(command: string, args: string[]): boolean {
  const result = spawnSync(command, args, { stdio: "ignore", timeout: 20_000 });
  return result.status === 0;
}

const requireTool = (command: string, args: string[], what: string): string | undefined => (runs(command, args) ? undefined : `${what} is not installed`);

const PYTHON = "/usr/bin/python3";
const noForm = (request: SnippetRequest) => (request.bodyType === "form-data" ? "the snippet does not write form data" : undefined);

const TARGETS: Target[] = [
  { language: "shell", client: "curl", file: "run.sh", missing: requireTool("curl", ["--version"], "curl"), command: (file) => ["bash", [file]] },
  {
    language: "shell",
    client: "wget",
    file: "run.sh",
    missing: requireTool("wget", ["--version"], "wget"),
    command: (file) => ["bash", [file]],
    skip: noForm,
  },
  {
    language: "shell",
    client: "httpie",
    file: "run.sh",
    missing: requireTool("http", ["--version"], "HTTPie") ?? requireTool("script", ["--version"], "script (util-linux)"),
    // HTTPie reads a standard input that is not a terminal as the body and then
    // refuses form items; a user runs it from a terminal, which `script` gives it.
    command: (file) => ["script", ["-qec", `bash ${file}`, "/dev/null"]],
    bodySuffix: "\n",
  },
  {
    language: "python",
    client: "requests",
    file: "run.py",
    missing: requireTool(PYTHON, ["-c", "import requests"], "Python requests (Debian python3-requests)"),
    command: (file) => [PYTHON, [file]],
    jsonAsValue: true,
  },
  {
    language: "python",
    client: "http-client",
    file: "run.py",
    missing: requireTool(PYTHON, ["--version"], "Python 3"),
    command: (file) => [PYTHON, [file]],
    skip: noForm,
  },
  {
    language: "nodejs",
    client: "fetch",
    file: "run.mjs",
    missing: undefined,
    command: (file) => [process.execPath, [file]],
    skip: (request) => (request.formData?.some((part) => part.type === "file") ? "a file part is only a placeholder comment" : undefined),
    jsonAsValue: true,
  },
  {
    language: "nodejs",
    client: "native-http",
    file: "run.cjs",
    missing: undefined,
    command: (file) => [process.execPath, [file]],
    skip: noForm,
  },
  {
    language: "php",
    client: "curl",
    file: "run.php",
    missing: requireTool("php", ["-r", "exit(function_exists('curl_init') ? 0 : 1);"], "PHP with its cURL extension"),
    command: (file) => ["php", [file]],
    wrap: (code) => `<?php\n${code}\n`,
    skip: noForm,
  },
  {
    language: "ruby",
    client: "net-http",
    file: "run.rb",
    missing: requireTool("ruby", ["--version"], "Ruby"),
    command: (file) => ["ruby", [file]],
    skip: noForm,
    // Methods without a request class of their own go out as GET.
    methodSent: (method) => (["GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"].includes(method) ? method : "GET"),
  },
  {
    language: "go",
    client: "net-http",
    file: "main.go",
    missing: requireTool("go", ["version"], "Go"),
    build: (file) => ["go", ["build", "-o", "bin", file]],
    command: () => ["./bin", []],
    skip: noForm,
  },
];

interface Finished {
  code: number | null;
  output: string;
}

function run(command: string, args: string[], cwd: string, env: NodeJS.ProcessEnv): Promise<Finished> {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { cwd, env, stdio: ["ignore", "pipe", "pipe"], timeout: 60_000 });
    let output = "";
    child.stdout.on("data", (chunk: Buffer) => (output += chunk.toString()));
    child.stderr.on("data", (chunk: Buffer) => (output += chunk.toString()));
    child.on("error", reject);
    child.on("close", (code) => resolve({ code, output }));
  });
}

interface FormPart {
  name: string;
  filename?: string;
  content: string;
}

function parseMultipart(seenRequest: SeenRequest): FormPart[] {
  const contentType = seenRequest.headers["content-type"]?.[0] ?? "";
  const boundary = /boundary="?([^";]+)"?/.exec(contentType)?.[1];
  if (!boundary) throw new Error(`not a multipart body: Content-Type ${contentType}`);
  const text = seenRequest.body.toString("latin1");
  return text
    .split(`--${boundary}`)
    .slice(1, -1)
    .map((section) => {
      const split = section.indexOf("\r\n\r\n");
      const head = section.slice(2, split);
      const content = Buffer.from(section.slice(split + 4, -2), "latin1").toString("utf8");
      const name = /name="([^"]*)"/.exec(head)?.[1] ?? "";
      const filename = /filename="([^"]*)"/.exec(head)?.[1];
      return filename === undefined ? { name, content } : { name, filename, content };
    });
}

const jsonValue = (text: string): unknown => JSON.parse(text);

function checkSeen(expect: ExpectStatic, target: Target, request: SnippetRequest, got: SeenRequest): void {
  const method = request.method.toUpperCase();
  expect(got.method).toBe(target.methodSent ? target.methodSent(method) : method);
  const expectedUrl = new URL(request.url);
  expect(got.url).toBe(expectedUrl.pathname + expectedUrl.search);

  for (const header of snippetHeaders(request)) {
    expect(got.headers[header.key.toLowerCase()], `header ${header.key}`).toContain(header.value);
  }

  if (request.bodyType === "form-data") {
    const expected: FormPart[] = (request.formData ?? []).map((part) =>
      part.type === "file" ? { name: part.key, filename: basename(part.filePath), content: UPLOADS.get(part.filePath) ?? "" } : { name: part.key, content: part.value },
    );
    expect(parseMultipart(got)).toEqual(expected);
    return;
  }
  const body = got.body.toString("utf8");
  if (request.body === undefined) {
    expect(body).toBe("");
  } else if (target.jsonAsValue && (request.bodyType === "json" || request.bodyType === "graphql")) {
    expect(jsonValue(body)).toEqual(jsonValue(request.body));
  } else {
    expect(body).toBe(request.body + (target.bodySuffix ?? ""));
  }
}

let runCounter = 0;

describe.concurrent.each(TARGETS)("the $language $client snippet, run for real", (target) => {
  it.skipIf(target.missing !== undefined).for(CASES)("sends what it states for $name", async ({ build }, context) => {
    const { expect } = context;
    // The tools' own settings and caches go to a temporary home; one Go build
    // cache serves the whole run, so the standard library is compiled once.
    const home = join(workRoot, "home");
    const env = {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_CACHE_HOME: join(home, ".cache"),
      XDG_DATA_HOME: join(home, ".local/share"),
      GOCACHE: join(workRoot, "gocache"),
      GOPATH: join(workRoot, "gopath"),
    };
    runCounter += 1;
    const runId = `${target.language}-${target.client}-${runCounter}`;
    const draftForRun = build(`${origin}/run/${runId}/items`);
    const request = prepareSnippetRequest(draftForRun, {}, false);
    const reason = target.skip?.(request);
    if (reason) {
      context.skip(reason);
      return;
    }
    const dir = join(workRoot, runId);
    mkdirSync(dir);
    const code = generateCodeSnippet(draftForRun, {}, { languageId: target.language, clientId: target.client, interpolateVariables: false });
    writeFileSync(join(dir, target.file), target.wrap ? target.wrap(code) : code);

    if (target.build) {
      const [command, args] = target.build(target.file);
      const built = await run(command, args, dir, env);
      expect(built.code, built.output).toBe(0);
    }
    const [command, args] = target.command(target.file);
    const finished = await run(command, args, dir, env);
    expect(finished.code, `${code}\n---\n${finished.output}`).toBe(0);

    const got = seen.get(runId);
    expect(got, `the server saw no request; output:\n${finished.output}`).toBeDefined();
    checkSeen(expect, target, request, got!);
    // Nothing in the request may have been run as a command.
    expect(readdirSync(dir).filter((name) => name.startsWith("pwned"))).toEqual([]);
  });
});
