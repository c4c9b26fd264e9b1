// Times a route scan of a generated 2,000-file TypeScript back end with 500
// routes in Debian's chromium, through the scanner's own worker client, and
// records the longest gap between painted frames of the page while it runs.
// The baseline in the same run and the same page: a worker that only fetches
// and parses the same files with bare @babel/parser.
// Run from the repository root (no host build needed):
//   node bench/scan.mjs [runs]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { generateProject } from "./scan/generate.mjs";
import { openScanBench } from "./scan-worker/bench.mjs";
import { median } from "./support.mjs";

const RUNS = Number(process.argv[2] ?? 3);
const GOALS = { msPer1000Files: 3_000, maxGapMs: 100 };

const scratch = mkdtempSync(join(tmpdir(), "korvane-scan-bench-"));
const project = join(scratch, "project");
const site = join(scratch, "site");
const shape = generateProject(project);

const bench = await openScanBench(project, site);
const runs = [];
try {
  for (let run = 0; run < RUNS; run++) runs.push(await bench.scan("runNodeScanBench"));
} finally {
  await bench.close();
  rmSync(scratch, { recursive: true, force: true });
}

const figure = (pick) => {
  const values = runs.map(pick);
  return `${median(values).toFixed(0)} (${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)})`;
};
console.log(`project: ${shape.files} files, ${shape.routes} routes; ${RUNS} runs, median (range)`);
console.log(`endpoints found: ${runs.map((run) => run.endpoints).join(", ")}`);
const per1000 = (ms) => (ms * 1000) / shape.files;
console.log(`scan:      ${figure((run) => run.scanMs)} ms, ${figure((run) => per1000(run.scanMs))} ms per 1,000 files   goal < ${GOALS.msPer1000Files} ms per 1,000 files`);
console.log(`baseline:  ${figure((run) => run.baselineMs)} ms, ${figure((run) => per1000(run.baselineMs))} ms per 1,000 files   (batched fetch + bare @babel/parser, ${runs[0].parsed} files: fetching ${figure((run) => run.fetchMs)} ms, parsing ${figure((run) => run.parseMs)} ms)`);
console.log(`ratio scan/baseline: ${runs.map((run) => (run.scanMs / run.baselineMs).toFixed(2)).join(", ")}`);
console.log(`page frame gap during the scan: max ${figure((run) => run.scanFrames.maxGapMs)} ms, p99 ${figure((run) => run.scanFrames.p99GapMs)} ms   goal max < ${GOALS.maxGapMs} ms`);
console.log(`page frame gap during the baseline: max ${figure((run) => run.baselineFrames.maxGapMs)} ms`);
console.log(`page long tasks during the scan: ${figure((run) => run.scanFrames.longTasks)}, longest ${figure((run) => run.scanFrames.longestTaskMs)} ms, ${figure((run) => run.scanFrames.longTaskMs)} ms in all`);
console.log(`page long tasks during the baseline: ${figure((run) => run.baselineFrames.longTasks)}, longest ${figure((run) => run.baselineFrames.longestTaskMs)} ms`);
