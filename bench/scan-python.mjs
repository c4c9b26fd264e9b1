// Times a route scan of a generated 2,000-file FastAPI project (every module
// a router with four routes and a model) in Debian's chromium through the
// scanner's own worker client, then a rescan of the unchanged project through
// the same client, whose worker still holds every tree in its parse cache,
// and the same rescan through a fresh client (a new worker, as each scan had
// one of its own before). The page's file requests are answered over
// loopback HTTP. The baseline in the same run: listing, reading and a bare
// tree-sitter parse of the same files with the same grammar, in Node.
// Run from the repository root (no host build needed):
//   node bench/scan-python.mjs [runs]
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createServer } from "vite";
import { Language, Parser } from "web-tree-sitter";
import { openScanBench } from "./scan-worker/bench.mjs";
import { median } from "./support.mjs";

const RUNS = Number(process.argv[2] ?? 3);
const FILES = 2000;
// Under 3 s for each 1,000 files, the rescan under 1 s, no frame of the page held past 100 ms.
const GOALS = { scanMs: 3 * FILES, rescanMs: 1_000, maxGapMs: 100 };

const scratch = mkdtempSync(join(tmpdir(), "korvane-scan-python-bench-"));
const project = join(scratch, "project");
const site = join(scratch, "site");

function generate() {
  writeFileSync(join(project, "requirements.txt"), "fastapi>=0.110\npydantic\n");
  const imports = [];
  const mounts = [];
  for (let index = 0; index < FILES - 1; index++) {
    const folder = join(project, "app", "routers", `group${index % 40}`);
    mkdirSync(folder, { recursive: true });
    const name = `module${index}`;
    imports.push(`from app.routers.group${index % 40} import ${name}`);
    mounts.push(`app.include_router(${name}.router, prefix="/v1")`);
    writeFileSync(
      join(folder, `${name}.py`),
      `from typing import List, Optional
from fastapi import APIRouter, Depends, Query
from pydantic import BaseModel, Field

router = APIRouter(prefix="/r${index}", tags=["r${index}"])


class Item${index}(BaseModel):
    name: str = Field(..., min_length=2)
    price: float = Field(0, ge=0)
    tags: List[str] = []
    owner: Optional[str] = None


def get_current_user():
    return {"id": 1}


@router.get("/")
def list_items(q: Optional[str] = Query(None), limit: int = 10):
    """List items.

    Returns every item.
    """
    return [i for i in range(limit) if q is None or str(i) == q]


@router.post("/")
def create_item(item: Item${index}, user=Depends(get_current_user)):
    return item


@router.get("/{item_id}")
async def read_item(item_id: int):
    return {"id": item_id, "label": f"item {item_id}"}


@router.delete("/{item_id}", status_code=204)
async def delete_item(item_id: int):
    return None
`,
    );
  }
  writeFileSync(join(project, "main.py"), `from fastapi import FastAPI\n${imports.join("\n")}\n\napp = FastAPI()\n${mounts.join("\n")}\n`);
}

mkdirSync(project, { recursive: true });
generate();

const bench = await openScanBench(project, site);

// The baseline lists the files as the scanner does, through its own module loaded by Vite.
const vite = await createServer({ configFile: false, logLevel: "error", server: { middlewareMode: true, hmr: false }, appType: "custom" });
const { diskScanFs } = await vite.ssrLoadModule("/ui/scanner/core/testing.ts");
const python = await vite.ssrLoadModule("/ui/scanner/python/index.ts");

const runtimeBytes = readFileSync("node_modules/web-tree-sitter/tree-sitter.wasm");
await Parser.init({ wasmBinary: runtimeBytes });
const bare = new Parser();
bare.setLanguage(await Language.load(readFileSync("node_modules/tree-sitter-python/tree-sitter-python.wasm")));

const runs = [];
try {
  for (let run = 0; run < RUNS; run++) {
    const scans = await bench.scan();

    // Baseline: list and read the same files, and parse each with bare tree-sitter.
    const started = performance.now();
    const files = await python.collectPythonFiles(diskScanFs(), project);
    let nodes = 0;
    for (const file of files) {
      const tree = bare.parse(readFileSync(file.absolutePath, "utf8"));
      nodes += tree.rootNode.descendantCount;
      tree.delete();
    }
    const baselineMs = performance.now() - started;
    runs.push({ ...scans, baselineMs, files: files.length, nodes });
  }
} finally {
  await bench.close();
  await vite.close();
  rmSync(scratch, { recursive: true, force: true });
}

const figure = (pick) => {
  const values = runs.map(pick);
  return `${median(values).toFixed(0)} (${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)})`;
};
console.log(`project: ${runs[0].files} files, ${runs[0].endpoints} endpoints (rescan ${runs[0].again}); ${RUNS} runs, median (range)`);
console.log(`scan:      ${figure((run) => run.scanMs)} ms   goal < ${GOALS.scanMs} ms`);
console.log(`rescan:    ${figure((run) => run.rescanMs)} ms   goal < ${GOALS.rescanMs} ms (the same client: every tree from its worker's parse cache)`);
console.log(`rescan in a fresh client: ${figure((run) => run.freshRescanMs)} ms   (a new worker, empty caches)`);
console.log(`page frame gap, any of the three: max ${figure((run) => run.maxGapMs)} ms   goal < ${GOALS.maxGapMs} ms (longest task of the page ${figure((run) => run.longestTaskMs)} ms; one structured clone of the result on the page ${figure((run) => run.cloneMs)} ms)`);
console.log(`baseline:  ${figure((run) => run.baselineMs)} ms   (list, read and bare tree-sitter parse, ${runs[0].nodes} nodes)`);
console.log(`ratio scan/baseline: ${runs.map((run) => (run.scanMs / run.baselineMs).toFixed(2)).join(", ")}`);
console.log(`ratio rescan/baseline: ${runs.map((run) => (run.rescanMs / run.baselineMs).toFixed(2)).join(", ")}`);
console.log(`ratio rescan/fresh rescan: ${runs.map((run) => (run.rescanMs / run.freshRescanMs).toFixed(2)).join(", ")}`);
