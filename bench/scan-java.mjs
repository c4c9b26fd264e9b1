// Times the Spring Boot scan of a generated project of 5,000 Java files
// (2,000 routes) through `scanProject` over the disk, beside two raw
// baselines in the same run: reading the same files and blanking their
// comments (the least any scan of them does), and javac's parse-only pass
// over them. Then the scan of a 2,000-file project as the app runs it, in
// Debian's chromium through the scanner's worker client, every file asked
// of the page over loopback HTTP, with a rescan through the same client and
// one through a fresh one, the page's frames watched, javac beside it. Then
// times every pattern of the Java scanner, and each one-pass
// finder, over one generated source of 1 MB built with the shapes that made
// the plain patterns backtrack, and shows the plain patterns on small such
// inputs (each in a worker that is stopped at 10 s).
// Run from the repository root (no host build needed):
//   node bench/scan-java.mjs [runs]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Worker } from "node:worker_threads";
import { parse } from "@babel/parser";
import { createServer } from "vite";
import { generateLargeSource, generateSpringProject } from "./scan-java/generate.mjs";
import { openScanBench } from "./scan-worker/bench.mjs";
import { median } from "./support.mjs";

const RUNS = Number(process.argv[2] ?? 3);
const GOALS = { scanMs: 20_000, patternMs: 50 };
const root = new URL("..", import.meta.url).pathname;

const vite = await createServer({ root, logLevel: "warn", server: { middlewareMode: true, hmr: false, ws: false }, appType: "custom", optimizeDeps: { noDiscovery: true } });
const { scanProject } = await vite.ssrLoadModule("/ui/scanner/scan/index.ts");
const { diskScanFs } = await vite.ssrLoadModule("/ui/scanner/core/testing.ts");
const java = await vite.ssrLoadModule("/ui/scanner/java/index.ts");

const scratch = mkdtempSync(join(tmpdir(), "korvane-scan-java-bench-"));
const project = join(scratch, "project");
const shape = generateSpringProject(project);

function javaFiles(folder) {
  return readdirSync(folder, { withFileTypes: true })
    .sort((a, b) => (a.name < b.name ? -1 : 1))
    .flatMap((entry) => (entry.isDirectory() ? javaFiles(join(folder, entry.name)) : entry.name.endsWith(".java") ? [join(folder, entry.name)] : []));
}

const range = (values, digits = 0) => `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`;

const runs = [];
try {
  for (let run = 0; run < RUNS; run++) {
    const started = performance.now();
    const result = await scanProject(diskScanFs(), { projectPath: project });
    const scanMs = performance.now() - started;

    const baselineStarted = performance.now();
    let blanked = 0;
    for (const path of javaFiles(project)) blanked += java.blankJavaComments(readFileSync(path, "utf8")).length;
    const baselineMs = performance.now() - baselineStarted;

    const list = join(scratch, "files.txt");
    writeFileSync(list, javaFiles(project).join("\n"));
    const javacStarted = performance.now();
    execFileSync("javac", ["-XDshould-stop.ifError=PARSE", "-XDshould-stop.ifNoError=PARSE", "-d", join(scratch, "classes"), `@${list}`], { stdio: "pipe" });
    const javacMs = performance.now() - javacStarted;
    runs.push({ scanMs, baselineMs, javacMs, endpoints: result.endpoints.length, blanked });
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

console.log(`project: ${shape.files} Java files, ${shape.routes} routes; ${RUNS} runs, median (range)`);
console.log(`endpoints found: ${runs.map((run) => run.endpoints).join(", ")}`);
console.log(`scan:              ${range(runs.map((run) => run.scanMs))} ms   goal < ${GOALS.scanMs} ms`);
console.log(`read + blank:      ${range(runs.map((run) => run.baselineMs))} ms`);
console.log(`javac parse only:  ${range(runs.map((run) => run.javacMs))} ms`);
console.log(`ratio scan / read + blank: ${runs.map((run) => (run.scanMs / run.baselineMs).toFixed(2)).join(", ")}`);
console.log(`ratio scan / javac parse:  ${runs.map((run) => (run.scanMs / run.javacMs).toFixed(2)).join(", ")}`);

// ---- the scan as the app runs it: in the scan worker, every file asked of the page

const WORKER_FILES = 2000;
// Under 3 s for each 1,000 files, the rescan under 1 s, no frame of the page held past 100 ms.
const WORKER_GOALS = { scanMs: 3 * WORKER_FILES, rescanMs: 1_000, maxGapMs: 100 };
const workerScratch = mkdtempSync(join(tmpdir(), "korvane-scan-java-worker-bench-"));
const workerProject = join(workerScratch, "project");
const workerShape = generateSpringProject(workerProject, WORKER_FILES);
const site = join(workerScratch, "site");
const bench = await openScanBench(workerProject, site);
const workerRuns = [];
try {
  for (let run = 0; run < RUNS; run++) {
    const scans = await bench.scan();
    const list = join(workerScratch, "files.txt");
    writeFileSync(list, javaFiles(workerProject).join("\n"));
    const javacStarted = performance.now();
    execFileSync("javac", ["-XDshould-stop.ifError=PARSE", "-XDshould-stop.ifNoError=PARSE", "-d", join(workerScratch, "classes"), `@${list}`], { stdio: "pipe" });
    workerRuns.push({ ...scans, javacMs: performance.now() - javacStarted });
  }
} finally {
  await bench.close();
  rmSync(workerScratch, { recursive: true, force: true });
}
const workerRange = (pick) => range(workerRuns.map(pick));
console.log(`in the scan worker: ${workerShape.files} Java files, ${workerShape.routes} routes; endpoints ${workerRuns.map((run) => run.endpoints).join(", ")}`);
console.log(`scan:              ${workerRange((run) => run.scanMs)} ms   goal < ${WORKER_GOALS.scanMs} ms`);
console.log(`rescan:            ${workerRange((run) => run.rescanMs)} ms   goal < ${WORKER_GOALS.rescanMs} ms (the same client)`);
console.log(`rescan, fresh client: ${workerRange((run) => run.freshRescanMs)} ms`);
console.log(`page frame gap, any of the three: max ${workerRange((run) => run.maxGapMs)} ms   goal < ${WORKER_GOALS.maxGapMs} ms (longest task of the page ${workerRange((run) => run.longestTaskMs)} ms; one structured clone of the result on the page ${workerRange((run) => run.cloneMs)} ms)`);
console.log(`javac parse only:  ${workerRange((run) => run.javacMs)} ms`);
console.log(`ratio scan / javac parse: ${workerRuns.map((run) => (run.scanMs / run.javacMs).toFixed(2)).join(", ")}`);
console.log(`ratio rescan / javac parse: ${workerRuns.map((run) => (run.rescanMs / run.javacMs).toFixed(2)).join(", ")}`);

// ---- every pattern and finder over 1 MB

const large = generateLargeSource();
const largeYaml = `${"server:\n  servlet:\n".repeat(20_000)}${"  x: 1\n".repeat(60_000)}`;
const largePom = `${"<parent>".repeat(40_000)}${"<dependency><groupId> ".repeat(30_000)}`;
const inputs = { java: large, yaml: largeYaml, pom: largePom };

function literalPatterns() {
  const folder = join(root, "ui/scanner/java");
  const found = [];
  for (const name of readdirSync(folder).filter((file) => file.endsWith(".ts") && !file.endsWith(".test.ts"))) {
    const visit = (node) => {
      if (Array.isArray(node)) return node.forEach(visit);
      if (typeof node !== "object" || node === null) return;
      if (node.type === "RegExpLiteral") found.push({ where: `${name}:${node.loc.start.line}`, source: node.pattern, flags: node.flags });
      for (const [key, value] of Object.entries(node)) if (key !== "loc") visit(value);
    };
    visit(parse(readFileSync(join(folder, name), "utf8"), { sourceType: "module", plugins: ["typescript"] }).program);
  }
  return found;
}

function timeBest(work, repeats = 3) {
  let best = Number.POSITIVE_INFINITY;
  for (let index = 0; index < repeats; index++) {
    const started = performance.now();
    work();
    best = Math.min(best, performance.now() - started);
  }
  return best;
}

// Each pattern runs over each input the way the scanner runs it: every match in turn,
// or, for a sticky one, once at every line start.
function runPattern(pattern, text) {
  const regex = new RegExp(pattern.source, pattern.flags.includes("y") ? "y" : "g");
  if (pattern.flags.includes("y")) {
    for (let start = 0; start !== -1 && start < text.length; start = text.indexOf("\n", start) === -1 ? -1 : text.indexOf("\n", start) + 1) {
      regex.lastIndex = start;
      regex.exec(text);
    }
    return;
  }
  for (let match = regex.exec(text); match; match = regex.exec(text)) if (match[0] === "") regex.lastIndex++;
}

const timings = [];
for (const pattern of literalPatterns()) {
  for (const [input, text] of Object.entries(inputs)) timings.push({ what: `/${pattern.source}/${pattern.flags} (${pattern.where}) on ${input}`, ms: timeBest(() => runPattern(pattern, text)) });
}
const blankedLarge = java.blankJavaComments(large);
const finders = {
  "blankJavaComments": () => java.blankJavaComments(large),
  "findMethodHeads": () => java.findMethodHeads(blankedLarge),
  "findFieldDeclarations": () => java.findFieldDeclarations(blankedLarge),
  "findClassHeads": () => java.findClassHeads(blankedLarge),
  "findRecords": () => java.findRecords(blankedLarge),
  "readControllerClasses": () => java.readControllerClasses(large),
  "buildModelIndex": () => java.buildModelIndex([{ text: large }]),
  "fallbackSpringRoutes": () => java.fallbackSpringRoutes(large, "Big.java"),
  "stripPathVariableRegex": () => java.stripPathVariableRegex(large.slice(0, 200_000)),
  "parseApplicationYaml": () => java.parseApplicationYaml(largeYaml),
  "parsePomDependencies": () => java.parsePomDependencies(largePom),
  "parseGradleDependencies": () => java.parseGradleDependencies(large),
};
const finderTimings = Object.entries(finders).map(([what, work]) => ({ what, ms: timeBest(work, 5) }));

const oneFile = mkdtempSync(join(tmpdir(), "korvane-scan-java-1mb-"));
let largeScan;
try {
  writeFileSync(join(oneFile, "pom.xml"), "<project><dependency><artifactId>spring-boot-starter-web</artifactId></dependency></project>");
  execFileSync("mkdir", ["-p", join(oneFile, "src/main/java")]);
  writeFileSync(join(oneFile, "src/main/java/BigController.java"), large);
  const started = performance.now();
  const result = await scanProject(diskScanFs(), { projectPath: oneFile });
  largeScan = { ms: performance.now() - started, endpoints: result.endpoints.length };
} finally {
  rmSync(oneFile, { recursive: true, force: true });
}

const slowest = [...timings].sort((a, b) => b.ms - a.ms);
console.log(`\n1 MB source (${large.length} chars; YAML ${largeYaml.length}, POM ${largePom.length}): ${timings.length} pattern runs, best of 3 each`);
for (const timing of slowest.slice(0, 5)) console.log(`  ${timing.ms.toFixed(1).padStart(7)} ms  ${timing.what}`);
console.log(`slowest pattern: ${slowest[0].ms.toFixed(1)} ms   goal < ${GOALS.patternMs} ms`);
console.log("one-pass finders over the same inputs:");
for (const timing of finderTimings) console.log(`  ${timing.ms.toFixed(1).padStart(7)} ms  ${timing.what}`);
console.log(`scan of a project holding only the 1 MB source: ${largeScan.ms.toFixed(0)} ms, ${largeScan.endpoints} endpoints`);

// ---- the plain patterns the finders replace, on small inputs of the same shapes

const PLAIN = {
  method: String.raw`(?:public|protected|private)\s+(?:static\s+)?([\w.<>,?[\]\s]+?)\s+(\w+)\s*\(`,
  yamlContextPath: String.raw`server:\s*\n(?:[ \t]+[^\n]*\n)*?[ \t]+servlet:\s*\n(?:[ \t]+[^\n]*\n)*?[ \t]+context-path:\s*["']?([^\s"'#]+)`,
  yamlServletPath: String.raw`spring:\s*\n(?:[ \t]+[^\n]*\n)*?[ \t]+mvc:\s*\n(?:[ \t]+[^\n]*\n)*?[ \t]+servlet:\s*\n(?:[ \t]+[^\n]*\n)*?[ \t]+path:\s*["']?([^\s"'#]+)`,
};
const SHAPES = [
  ["method", "public + 1,000 blanks + x", `public${" ".repeat(1000)}x`],
  ["method", "public + 2,000 blanks + x", `public${" ".repeat(2000)}x`],
  ["method", "public + 4,000 blanks + x", `public${" ".repeat(4000)}x`],
  ["yamlContextPath", "a 14-line server block without context-path", `server:\n${"  servlet:\n   \n".repeat(7)}x`],
  ["yamlServletPath", "a 14-line spring block without path", `spring:\n${"  mvc:\n  servlet:\n".repeat(7)}x`],
  ["yamlServletPath", "a 200-line spring block without path", `spring:\n${"  mvc:\n  servlet:\n".repeat(100)}x`],
];

function timePlain(source, text, limitMs = 10_000) {
  return new Promise((resolve) => {
    const worker = new Worker(
      `const { parentPort, workerData } = require("node:worker_threads");
       const started = performance.now();
       new RegExp(workerData.source, "g").exec(workerData.text);
       parentPort.postMessage(performance.now() - started);`,
      { eval: true, workerData: { source, text } },
    );
    const timer = setTimeout(() => {
      worker.terminate();
      resolve(undefined);
    }, limitMs);
    worker.once("message", (ms) => {
      clearTimeout(timer);
      worker.terminate();
      resolve(ms);
    });
  });
}

console.log("plain patterns (replaced) on small inputs:");
for (const [name, what, text] of SHAPES) {
  const ms = await timePlain(PLAIN[name], text);
  console.log(`  ${ms === undefined ? "> 10000" : ms.toFixed(1).padStart(7)} ms  ${name}: ${what} (${text.length} chars)`);
}
await vite.close();
