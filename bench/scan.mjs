// Times a route scan of a generated 2,000-file TypeScript back end with 500
// routes in Debian's chromium, through the scanner's own worker client, and
// records the longest gap between painted frames of the page while it runs.
// The baseline in the same run and the same page: a worker that only fetches
// and parses the same files with bare @babel/parser.
// Run from the repository root (no host build needed):
//   node bench/scan.mjs [runs]
import { mkdtempSync, readFileSync, readdirSync, lstatSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { launchChromium, VIEWPORT } from "../e2e/support/browser.mjs";
import { listenOnLoopback } from "../e2e/support/loopback.mjs";
import { generateProject } from "./scan/generate.mjs";
import { median } from "./support.mjs";

const RUNS = Number(process.argv[2] ?? 3);
const GOALS = { scanMs: 15_000, maxGapMs: 100 };
const here = fileURLToPath(new URL("./scan/", import.meta.url));

const scratch = mkdtempSync(join(tmpdir(), "korvane-scan-bench-"));
const project = join(scratch, "project");
const site = join(scratch, "site");
const shape = generateProject(project);

await build({
  configFile: false,
  root: here,
  logLevel: "warn",
  build: { outDir: site, emptyOutDir: true, modulePreload: { polyfill: false } },
  worker: { format: "es" },
});

function listFiles(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return lstatSync(path).isDirectory() ? listFiles(path) : [path];
  });
}

const TYPES = { ".html": "text/html", ".js": "text/javascript" };
const answer = (response, body) => {
  response.writeHead(200, { "content-type": "application/json" });
  response.end(JSON.stringify(body));
};
const server = createServer((request, response) => {
  const url = new URL(request.url, "http://127.0.0.1");
  if (url.pathname.startsWith("/fs/")) {
    const path = url.searchParams.get("path") ?? "";
    // Only the generated project is served.
    if (!path.startsWith(project)) return answer(response, { ok: false, error: "outside the project" });
    try {
      switch (url.pathname) {
        case "/fs/readFile":
          return answer(response, { ok: true, value: readFileSync(path, "utf8") });
        case "/fs/readDir":
          return answer(response, { ok: true, value: readdirSync(path).sort().map((name) => ({ name, isDirectory: statSync(join(path, name)).isDirectory() })) });
        case "/fs/exists":
          try {
            lstatSync(path);
            return answer(response, { ok: true, value: true });
          } catch {
            return answer(response, { ok: true, value: false });
          }
        case "/fs/list":
          return answer(response, { ok: true, value: listFiles(join(path, "src")) });
      }
    } catch (error) {
      return answer(response, { ok: false, error: String(error) });
    }
  }
  const file = join(site, url.pathname === "/" ? "index.html" : url.pathname);
  if (!file.startsWith(site)) return response.writeHead(404).end();
  try {
    const body = readFileSync(file);
    response.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
const address = await listenOnLoopback(server);
const origin = typeof address === "string" ? address : `http://127.0.0.1:${server.address().port}/`;

const browser = await launchChromium();
const runs = [];
try {
  for (let run = 0; run < RUNS; run++) {
    const context = await browser.newContext({ viewport: VIEWPORT });
    const page = await context.newPage();
    await page.goto(origin);
    await page.waitForFunction(() => typeof window.runScanBench === "function");
    runs.push(await page.evaluate((path) => window.runScanBench(path), project));
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}

const figure = (pick) => {
  const values = runs.map(pick);
  return `${median(values).toFixed(0)} (${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)})`;
};
console.log(`project: ${shape.files} files, ${shape.routes} routes; ${RUNS} runs, median (range)`);
console.log(`endpoints found: ${runs.map((run) => run.endpoints).join(", ")}`);
console.log(`scan:      ${figure((run) => run.scanMs)} ms   goal < ${GOALS.scanMs} ms`);
console.log(`baseline:  ${figure((run) => run.baselineMs)} ms   (fetch + bare @babel/parser, ${runs[0].parsed} files: fetching ${figure((run) => run.fetchMs)} ms, parsing ${figure((run) => run.parseMs)} ms)`);
console.log(`ratio scan/baseline: ${runs.map((run) => (run.scanMs / run.baselineMs).toFixed(2)).join(", ")}`);
console.log(`page frame gap during the scan: max ${figure((run) => run.scanFrames.maxGapMs)} ms, p99 ${figure((run) => run.scanFrames.p99GapMs)} ms   goal max < ${GOALS.maxGapMs} ms`);
console.log(`page frame gap during the baseline: max ${figure((run) => run.baselineFrames.maxGapMs)} ms`);
