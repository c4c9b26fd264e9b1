import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../foundation/host/testing";
import type { ScanProgress } from "../core";
import { mapWithConcurrency } from "./concurrency";
import { GitHubScanError, githubGet, type GitHubHttpAnswer, type GitHubHttpGet } from "./githubClient";
import { capWarnings, isScannableRepoFile, selectRepositoryFiles } from "./repoFiles";
import { scanGitHubRepository, type GitHubScanOptions } from "./scanGitHubRepository";

const addresses = { api: "https://api.test", raw: "https://raw.test" };

interface StandIn {
  files: Record<string, string>;
  /** Sizes the tree claims, when they differ from the texts'. */
  claimed?: Record<string, number>;
  repository?: Record<string, unknown>;
  truncated?: boolean;
  /** An answer in place of the usual one, by URL path. */
  answers?: Record<string, Partial<GitHubHttpAnswer>>;
}

/** The service's REST API and raw downloads, answered in this process; records what it was asked. */
function standIn(service: StandIn) {
  const asked: Array<{ path: string; headers: Record<string, string> }> = [];
  let inFlight = 0;
  let mostInFlight = 0;
  const httpGet: GitHubHttpGet = async (url, headers) => {
    const { pathname, search } = new URL(url);
    const path = `${url.startsWith(addresses.raw) ? "raw:" : ""}${pathname}${search}`;
    asked.push({ path, headers });
    inFlight++;
    mostInFlight = Math.max(mostInFlight, inFlight);
    await new Promise((resolve) => setTimeout(resolve, 0));
    inFlight--;
    const override = service.answers?.[path];
    if (override) return { status: 200, body: "", headers: {}, ...override };
    if (path === "/repos/o/r") return { status: 200, body: JSON.stringify(service.repository ?? { default_branch: "main", full_name: "o/r" }), headers: {} };
    const tree = /^\/repos\/o\/r\/git\/trees\/([^/?]+)\?recursive=1$/.exec(path);
    if (tree) {
      const entries = Object.entries(service.files).map(([file, text]) => ({ path: file, type: "blob", size: service.claimed?.[file] ?? text.length }));
      return { status: 200, body: JSON.stringify({ tree: [{ path: "src", type: "tree" }, ...entries], truncated: service.truncated ?? false }), headers: {} };
    }
    const raw = /^raw:\/o\/r\/([^/]+)\/(.+)$/.exec(path);
    const text = raw ? service.files[decodeURIComponent(raw[2])] : undefined;
    return text === undefined ? { status: 404, body: "Not Found", headers: {} } : { status: 200, body: text, headers: {}, sizeBytes: text.length };
  };
  return { asked, httpGet, mostInFlight: () => mostInFlight };
}

const express = {
  "package.json": JSON.stringify({ dependencies: { express: "4" } }),
  "src/app.js": "const app = require('express')(); app.get('/health', (req, res) => res.send('ok'));",
  "src/users.js": "const router = require('express').Router(); router.post('/users', (req, res) => { const { email } = req.body; });",
  "README.md": "# not scanned",
  "logo.svg": "<svg/>",
};

function scan(service: ReturnType<typeof standIn>, options: Partial<GitHubScanOptions> = {}) {
  const progress: ScanProgress[] = [];
  const run = scanGitHubRepository({
    url: "https://github.com/o/r",
    clientOptions: { httpGet: service.httpGet, addresses },
    onProgress: (event) => progress.push(event),
    ...options,
  });
  return { run, progress };
}

async function failure(promise: Promise<unknown>): Promise<GitHubScanError> {
  try {
    await promise;
  } catch (error) {
    return error as GitHubScanError;
  }
  throw new Error("the scan did not fail");
}

afterEach(removeFakeBridge);

describe("a hosted scan", () => {
  it("resolves the repository, lists its tree, downloads the wanted files with the token and scans them", async () => {
    const service = standIn({ files: express });
    const { run, progress } = scan(service, { token: "  secret-token " });
    const result = await run;
    expect(result.projectPath).toBe("github://o/r@main");
    expect(result.endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`)).toEqual(["GET /health", "POST /users"]);
    expect(service.asked.map((call) => call.path)).toEqual([
      "/repos/o/r",
      "/repos/o/r/git/trees/main?recursive=1",
      "raw:/o/r/main/package.json",
      "raw:/o/r/main/src/app.js",
      "raw:/o/r/main/src/users.js",
    ]);
    expect(service.asked[0].headers).toEqual({ Authorization: "Bearer secret-token" });
    expect(service.asked[2].headers).toEqual({ Accept: "text/plain", Authorization: "Bearer secret-token" });
    expect(progress.slice(0, 5).map(({ message, percent }) => `${percent} ${message}`)).toEqual([
      "2 Parsing GitHub URL...",
      "8 Resolving o/r...",
      "15 Fetching file tree @ main...",
      "25 Downloading 3 files...",
      "60 Downloading files (3/3)...",
    ]);
    expect(progress[5]).toEqual({ stage: "detecting-framework", message: "Scanning downloaded sources...", percent: 65 });
    expect(progress.at(-1)).toMatchObject({ stage: "complete", percent: 99, routesFound: 2 });
  });

  it("takes the branch of the options over the address's, keeps the sub-path, and scans from that folder", async () => {
    const service = standIn({
      files: { "package.json": "{}", "api/package.json": express["package.json"], "api/src/app.js": express["src/app.js"], "web/app.js": "" },
    });
    const result = await scan(service, { url: "https://github.com/o/r/tree/main/api", ref: " dev " }).run;
    expect(service.asked.slice(1).map((call) => call.path)).toEqual([
      "/repos/o/r/git/trees/dev?recursive=1",
      "raw:/o/r/dev/api/package.json",
      "raw:/o/r/dev/api/src/app.js",
    ]);
    expect(result.projectPath).toBe("github://o/r@dev");
    expect(result.endpoints.map((endpoint) => [endpoint.path, endpoint.sourceFile])).toEqual([["/health", "src/app.js"]]);
  });

  it("downloads only the file a blob address names, with the branch encoded", async () => {
    const service = standIn({ files: express });
    await scan(service, { url: "https://github.com/o/r/blob/feat%2Fx/src/app.js" }).run;
    expect(service.asked.slice(1).map((call) => call.path)).toEqual(["/repos/o/r/git/trees/feat%2Fx?recursive=1", "raw:/o/r/feat%2Fx/src/app.js"]);
  });

  it("scans main when the repository names no default branch, and lists its own warnings first", async () => {
    const service = standIn({ files: { ...express, "src/big.js": "x".repeat(10) }, claimed: { "src/big.js": 1_500_001 }, repository: {}, truncated: true });
    const result = await scan(service).run;
    expect(result.projectPath).toBe("github://o/r@main");
    expect(result.warnings.slice(0, 2)).toEqual([
      { message: "Skipped large file (1500001 bytes): src/big.js", severity: "warning" },
      { message: "GitHub reported a truncated tree. Very large repos may miss some files.", severity: "warning" },
    ]);
  });

  it.each([
    { name: "404 while resolving", answer: { status: 404 }, code: "RepoNotFound", status: 404, message: "Repository not found. Check the URL or whether the repo is private." },
    { name: "403 saying rate limit", answer: { status: 403, body: '{"message":"API Rate Limit exceeded"}' }, code: "RateLimited", status: 403, message: "GitHub API rate limit reached. Wait a bit or add a personal access token." },
    { name: "429", answer: { status: 429, body: "slow down" }, code: "RateLimited", status: 429, message: "GitHub API rate limit reached. Wait a bit or add a personal access token." },
    { name: "403 otherwise", answer: { status: 403, body: "Forbidden" }, code: "RepoPrivateUnauthorized", status: 403, message: "Access denied. For private repos, provide a GitHub personal access token." },
    { name: "401", answer: { status: 401 }, code: "RepoPrivateUnauthorized", status: 401, message: "Access denied. For private repos, provide a GitHub personal access token." },
    { name: "500 while resolving", answer: { status: 500 }, code: "GitHubApiError", status: 500, message: "Resolve repository failed (HTTP 500)." },
  ])("fails on $name as $code", async ({ answer, code, status, message }) => {
    const service = standIn({ files: express, answers: { "/repos/o/r": answer } });
    expect(await failure(scan(service).run)).toMatchObject({ name: "GitHubScanError", code, status, message });
  });

  it.each<{ name: string; answers: StandIn["answers"]; files: Record<string, string>; code: string; message: string }>([
    { name: "a tree that fails", answers: { "/repos/o/r/git/trees/main?recursive=1": { status: 502 } }, files: express, code: "GitHubApiError", message: "Fetch repository tree failed (HTTP 502)." },
    { name: "a tree with nothing to scan", answers: {}, files: { "README.md": "", ".env": "KEY=1" }, code: "UnsupportedProject", message: "No scannable source files found in this repository." },
    {
      name: "downloads that all fail",
      answers: { "raw:/o/r/main/package.json": { status: 500 } },
      files: { "package.json": "{}" },
      code: "NetworkError",
      message: "Could not download any source files from GitHub.",
    },
  ])("fails on $name", async ({ answers, files, code, message }) => {
    expect(await failure(scan(standIn({ files, answers })).run)).toMatchObject({ code, message });
  });

  it("reports its first progress and then fails with the address's message", async () => {
    const { run, progress } = scan(standIn({ files: {} }), { url: "https://gitlab.com/o/r" });
    expect(await failure(run)).toMatchObject({ code: "InvalidGitHubUrl", message: "Only github.com repositories are supported for now." });
    expect(progress).toEqual([{ stage: "detecting-language", message: "Parsing GitHub URL...", percent: 2 }]);
  });

  it("fails a request the host could not carry out with its error text, the token masked", async () => {
    installFakeBridge({ invoke: async () => ({ status: 0, status_text: "Network Error", error: "could not reach api.test with tok-123", body: "", headers: {} }) });
    vi.resetModules();
    const { scanGitHubRepository: scanFresh } = await import("./scanGitHubRepository");
    const error = await failure(scanFresh({ url: "o/r", token: "tok-123", clientOptions: { addresses } }));
    expect(error).toMatchObject({ code: "NetworkError", message: "could not reach api.test with ***" });
    expect(error.status).toBeUndefined();
  });

  it("keeps going when one download fails, and keeps the per-file warnings to twenty", async () => {
    const files: Record<string, string> = { "package.json": express["package.json"], "src/app.js": express["src/app.js"] };
    const answers: StandIn["answers"] = {};
    for (let index = 0; index < 25; index++) {
      files[`src/gone${index}.js`] = "";
      answers[`raw:/o/r/main/src/gone${index}.js`] = { status: 404 };
    }
    const result = await scan(standIn({ files, answers })).run;
    expect(result.endpoints).toHaveLength(1);
    const messages = result.warnings.map((warning) => warning.message);
    expect(messages.filter((message) => message.startsWith("Failed to download "))).toHaveLength(20);
    expect(messages[0]).toBe("Failed to download src/gone0.js: Repository not found. Check the URL or whether the repo is private.");
    expect(messages[20]).toBe("…and 5 more");
  });

  it("starts no download after the first rate-limited one and says so once", async () => {
    const files: Record<string, string> = { "package.json": express["package.json"] };
    for (let index = 0; index < 30; index++) files[`src/f${index}.js`] = "";
    const service = standIn({ files, answers: { "raw:/o/r/main/src/f2.js": { status: 429 }, "raw:/o/r/main/src/f3.js": { status: 403, body: "rate limit" } } });
    let limited = false;
    let startedAfter = 0;
    const httpGet: GitHubHttpGet = async (url, headers) => {
      if (limited) startedAfter++;
      const answer = await service.httpGet(url, headers);
      if (answer.status === 429) limited = true;
      return answer;
    };
    const result = await scanGitHubRepository({ url: "o/r", clientOptions: { httpGet, addresses } });
    expect(startedAfter).toBe(0);
    const downloads = service.asked.filter((call) => call.path.startsWith("raw:")).length;
    expect(downloads).toBeLessThan(31);
    const messages = result.warnings.map((warning) => warning.message);
    // Downloads under way when the first answer said "rate limit" still count; the one at f3 gives no warning of its own.
    expect(messages.filter((message) => message.includes("rate limit"))).toEqual([
      `GitHub API rate limit reached. Wait a bit or add a personal access token. Stopped downloading; ${31 - (downloads - 2)} files were not downloaded.`,
    ]);
  });

  it("checks the sizes that arrived, not only those the tree claims", async () => {
    const service = standIn({ files: express, answers: { "raw:/o/r/main/src/users.js": { body: "x", sizeBytes: 1_600_000 } } });
    const result = await scan(service).run;
    expect(result.warnings[0].message).toBe("Skipped large file (1600000 bytes): src/users.js");
    expect(result.endpoints.map((endpoint) => endpoint.path)).toEqual(["/health"]);
  });

  it("keeps at most eight downloads under way and reports progress every fifth file and at the last", async () => {
    const files: Record<string, string> = {};
    for (let index = 0; index < 12; index++) files[`f${index}.js`] = "";
    const service = standIn({ files });
    const { run, progress } = scan(service, {
      scan: async (_fs, options) => {
        for (const percent of [5, 50, 100]) options.onProgress?.({ stage: "parsing", message: "m", percent });
        return { projectPath: "/repo", language: "node", framework: "none", frameworks: [], endpoints: [], warnings: [], durationMs: 0 };
      },
    });
    await run;
    expect(service.mostInFlight()).toBe(8);
    expect(progress.filter((event) => event.filesProcessed !== undefined).map((event) => [event.filesProcessed, event.percent])).toEqual([
      [5, 40],
      [10, 54],
      [12, 60],
    ]);
    expect(progress.slice(-3).map((event) => event.percent)).toEqual([67, 82, 99]);
  });

  it("stops at the first check after the signal is aborted", async () => {
    const controller = new AbortController();
    const service = standIn({ files: express });
    const httpGet: GitHubHttpGet = async (url, headers) => {
      const answer = await service.httpGet(url, headers);
      if (url.includes("/git/trees/")) controller.abort();
      return answer;
    };
    const error = await failure(scanGitHubRepository({ url: "o/r", signal: controller.signal, clientOptions: { httpGet, addresses } }));
    expect(error).toMatchObject({ code: "NetworkError", message: "Scan cancelled." });
    expect(service.asked.some((call) => call.path.startsWith("raw:"))).toBe(false);
  });
});

describe("the request to the service", () => {
  it("is a GET through the host's request command with the scanner's headers, an extra Accept last", async () => {
    const calls: unknown[] = [];
    installFakeBridge({ invoke: async (cmd, args) => (calls.push({ cmd, args }), { status: 200, body: "text", headers: { a: "b" }, size_bytes: 4, error: null }) });
    vi.resetModules();
    const { githubGet: get } = await import("./githubClient");
    expect(await get("https://raw.test/o/r/main/a.ts", { Accept: "text/plain", Authorization: "Bearer t" })).toEqual({ status: 200, body: "text", headers: { a: "b" }, sizeBytes: 4 });
    expect(calls).toEqual([
      {
        cmd: "execute_request",
        args: {
          payload: {
            method: "GET",
            url: "https://raw.test/o/r/main/a.ts",
            headers: [
              { key: "User-Agent", value: "Korvane-Scanner/0.1.0", enabled: true },
              { key: "Accept", value: "application/vnd.github+json", enabled: true },
              { key: "Accept", value: "text/plain", enabled: true },
              { key: "Authorization", value: "Bearer t", enabled: true },
            ],
            body_type: "none",
            timeout_ms: 60000,
            ignore_ssl: false,
          },
        },
      },
    ]);
    expect(githubGet).toBeTypeOf("function");
  });
});

describe("which files are downloaded", () => {
  it.each([
    ["src/app.ts", true],
    ["pom.xml", true],
    ["deep/Pipfile", true],
    [".github/workflows/ci.yml", true],
    ["config/application.properties", true],
    ["build.gradle.kts", true],
    ["lib/Main.JAVA", true],
    ["node_modules/x/index.js", false],
    ["a/dist/b.js", false],
    ["a/build/b.py", false],
    ["out/x.ts", false],
    ["pkg/bin/run.go", false],
    ["logo.svg", false],
    ["yarn.lock", false],
    ["README.md", false],
    ["Makefile", false],
    ["src/a.mts", false],
    ["src/a.cts", false],
    // The project's secrets stay on the service: a scan needs none of them.
    [".env", false],
    ["api/.env", false],
  ])("%s: %s", (path, wanted) => {
    expect(isScannableRepoFile(path)).toBe(wanted);
  });
});

describe("the file selection", () => {
  const blobs = (count: number, size = 1) => Array.from({ length: count }, (_, index) => ({ path: `f${index}.ts`, type: "blob", size }));

  it("chooses a file of exactly the size limit and skips a larger one, going on", () => {
    const selection = selectRepositoryFiles([
      { path: "a.ts", type: "blob", size: 1_500_000 },
      { path: "b.ts", type: "blob", size: 1_500_001 },
      { path: "c.ts", type: "blob", size: 0 },
      { path: "sub", type: "commit", size: 0 },
    ]);
    expect(selection).toEqual({ files: [{ path: "a.ts", size: 1_500_000 }, { path: "c.ts", size: 0 }], warnings: ["Skipped large file (1500001 bytes): b.ts"], truncated: false });
  });

  it("truncates at the file limit with one warning, and not a file earlier", () => {
    expect(selectRepositoryFiles(blobs(3000))).toMatchObject({ truncated: false, warnings: [] });
    const over = selectRepositoryFiles(blobs(3001));
    expect(over.files).toHaveLength(3000);
    expect(over).toMatchObject({ truncated: true, warnings: ["File list truncated at 3000 files. Scan may be incomplete."] });
    expect(selectRepositoryFiles(blobs(5), { maxFiles: 2 }).warnings).toEqual(["File list truncated at 2 files. Scan may be incomplete."]);
  });

  it("stops at the total size limit", () => {
    const selection = selectRepositoryFiles(blobs(30, 1_400_000));
    expect(selection.files).toHaveLength(25);
    expect(selection.warnings).toEqual(["Reached download size limit; some files were skipped.", "File list truncated at 25 files. Scan may be incomplete."]);
  });

  it("keeps only the sub-path's files, and twenty large-file warnings", () => {
    const entries = [{ path: "api\\x.ts", type: "blob", size: 1 }, { path: "apix/y.ts", type: "blob", size: 1 }, ...blobs(23, 2_000_000).map((entry) => ({ ...entry, path: `api/${entry.path}` }))];
    const selection = selectRepositoryFiles(entries, { subpath: "/api/" });
    expect(selection.files).toEqual([{ path: "api/x.ts", size: 1 }]);
    expect(selection.warnings).toHaveLength(21);
    expect(selection.warnings.at(-1)).toBe("…and 3 more");
    expect(capWarnings(["a", "b"], 2)).toEqual(["a", "b"]);
  });

  it("maps with a limit, results in item order, failing with the first failure", async () => {
    const order: number[] = [];
    const results = await mapWithConcurrency([30, 10, 20], 2, async (delay, index) => {
      await new Promise((resolve) => setTimeout(resolve, delay));
      order.push(index);
      return index * 2;
    });
    expect(results).toEqual([0, 2, 4]);
    expect(order).toEqual([1, 0, 2]);
    await expect(mapWithConcurrency([1, 2], 0, async (item) => (item === 2 ? Promise.reject(new Error("two")) : item))).rejects.toThrow("two");
  });
});

describe("the service's addresses", () => {
  it("are the compiled-in ones in the desktop window, whatever the page's query says", async () => {
    installFakeBridge({ invoke: async () => null });
    vi.resetModules();
    const { githubServiceAddresses } = await import("./serviceAddresses");
    expect(githubServiceAddresses("?scanApiBase=http://127.0.0.1:9/api&scanRawBase=http://127.0.0.1:9/raw")).toEqual({
      api: "https://api.github.com",
      raw: "https://raw.githubusercontent.com",
    });
  });
});
