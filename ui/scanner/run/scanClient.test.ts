/// <reference types="node" />
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, lstatSync, rmSync, symlinkSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Parser } from "web-tree-sitter";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../foundation/host/testing";
import type { ScanFs, ScanProgress } from "../core";
import { memoryScanFs, PROJECT_ROOT } from "../core/testing";
import { ENDPOINTS_PER_MESSAGE, readWorkerMessage } from "../protocol";
import type { PageToWorker, WorkerToPage } from "../protocol";
import { clearPythonParseCache } from "../python";
import { useGrammarFromDisk } from "../python/testing";
import { serveScan } from "../worker";
import type { WorkerScope } from "../worker";

type Listener = (event: MessageEvent) => void;

/** A worker whose other end runs the real scan worker in this process; messages are cloned as postMessage does. */
class InProcessWorker {
  terminated = false;
  readonly received: PageToWorker[] = [];
  private pageListeners: Listener[] = [];
  private errorListeners: Array<(event: ErrorEvent) => void> = [];
  private readonly workerListeners: Listener[] = [];

  constructor(serve: (scope: WorkerScope) => void = serveScan) {
    const scope: WorkerScope = {
      postMessage: (message: WorkerToPage) => {
        if (this.terminated) return;
        const data = structuredClone(message);
        queueMicrotask(() => this.pageListeners.forEach((listener) => listener({ data } as MessageEvent)));
      },
      addEventListener: (_type, listener) => this.workerListeners.push(listener as Listener),
    };
    serve(scope);
  }

  postMessage(message: PageToWorker) {
    if (this.terminated) return;
    this.received.push(message);
    const data = structuredClone(message);
    queueMicrotask(() => this.workerListeners.forEach((listener) => listener({ data } as MessageEvent)));
  }

  addEventListener(type: string, listener: Listener) {
    if (type === "message") this.pageListeners.push(listener);
    if (type === "error") this.errorListeners.push(listener as unknown as (event: ErrorEvent) => void);
  }

  removeEventListener(type: string, listener: Listener) {
    if (type === "message") this.pageListeners = this.pageListeners.filter((entry) => entry !== listener);
    if (type === "error") this.errorListeners = this.errorListeners.filter((entry) => entry !== (listener as unknown));
  }

  /** The worker's script dies, as an uncaught error in a worker ends it. */
  crash(message: string) {
    this.terminated = true;
    queueMicrotask(() => this.errorListeners.forEach((listener) => listener({ message } as ErrorEvent)));
  }

  terminate() {
    this.terminated = true;
  }
}

const project = {
  "package.json": JSON.stringify({ dependencies: { express: "4" } }),
  "src/app.ts": "import express from 'express';\nimport users from './routes/users';\nconst app = express();\napp.use('/api', users);",
  "src/routes/users.ts": "const router = require('express').Router();\nrouter.get('/users/:id', (req, res) => {}); router.post('/users', (req, res) => { req.body.name; });\nexport default router;",
};

async function loadClient() {
  vi.resetModules();
  return (await import("./scanClient")).ScanClient;
}

afterEach(removeFakeBridge);

describe("scans in a worker", () => {
  it("scan the project through the page's file access and hand back the result and progress", async () => {
    const ScanClient = await loadClient();
    const fs = memoryScanFs(project);
    const workers: InProcessWorker[] = [];
    const client = new ScanClient(() => workers[workers.push(new InProcessWorker()) - 1] as unknown as Worker, () => fs);
    const progress: ScanProgress[] = [];
    const outcome = await client.scan({ projectPath: PROJECT_ROOT, onProgress: (event) => progress.push(event) });
    expect(outcome.stale).toBe(false);
    if (outcome.stale) return;
    expect(outcome.result.endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`)).toEqual(["GET /api/users/:id", "POST /api/users"]);
    expect(outcome.result.endpoints[1].requestBody?.schema).toEqual({ name: "" });
    expect(progress.at(-1)?.stage).toBe("complete");
    expect(fs.reads.filter((path) => path.endsWith("users.ts"))).toHaveLength(1);
    expect(workers.map((worker) => worker.terminated)).toEqual([false]);
  });

  it("mark an earlier scan stale when a later one starts, and end its worker", async () => {
    const ScanClient = await loadClient();
    const workers: InProcessWorker[] = [];
    const client = new ScanClient(() => workers[workers.push(new InProcessWorker()) - 1] as unknown as Worker, () => memoryScanFs(project));
    const first = client.scan({ projectPath: PROJECT_ROOT });
    const second = client.scan({ projectPath: PROJECT_ROOT });
    expect(await first).toEqual({ run: 1, stale: true });
    const outcome = await second;
    expect(outcome).toMatchObject({ run: 2, stale: false });
    expect(workers[0].terminated).toBe(true);
    expect(client.isLatest(2)).toBe(true);
  });

  it("tell the scan which files the page declined to read", async () => {
    const ScanClient = await loadClient();
    const { DeclinedFileError } = await import("../core");
    const fs: ScanFs = memoryScanFs({ ...project, "src/big.ts": "" });
    const readFile = fs.readFile;
    fs.readFile = (path) => (path.endsWith("big.ts") ? Promise.reject(new DeclinedFileError(`Skipped large file (2000000 bytes): ${path}`)) : readFile(path));
    const client = new ScanClient(() => new InProcessWorker() as unknown as Worker, () => fs);
    const outcome = await client.scan({ projectPath: PROJECT_ROOT });
    expect(outcome.stale || outcome.result.warnings).toEqual([{ message: "Skipped large file (2000000 bytes): /project/src/big.ts", severity: "warning" }]);
  });

  it("reject when the worker reports a failure", async () => {
    const ScanClient = await loadClient();
    const failing = (scope: WorkerScope) =>
      scope.addEventListener("message", (event) => scope.postMessage({ type: "failed", run: event.data.run, error: "worker broke" }));
    const client = new ScanClient(() => new InProcessWorker(failing) as unknown as Worker, () => memoryScanFs(project));
    await expect(client.scan({ projectPath: PROJECT_ROOT })).rejects.toThrow("worker broke");
  });
});

const pythonProject = {
  "requirements.txt": "fastapi\n",
  "main.py": "from fastapi import FastAPI\nfrom app import users\n\napp = FastAPI()\napp.include_router(users.router, prefix='/api')\n",
  "app/users.py": "from fastapi import APIRouter\n\nrouter = APIRouter()\n\n@router.get('/users')\ndef list_users():\n    return []\n",
  "app/items.py": "from fastapi import APIRouter\n\nrouter = APIRouter()\n",
};

describe("the worker kept between scans", () => {
  beforeEach(() => {
    useGrammarFromDisk();
    clearPythonParseCache();
  });
  afterEach(() => vi.restoreAllMocks());

  it("parses nothing again when the project is unchanged, yet reads every file afresh and parses a changed one", async () => {
    const ScanClient = await loadClient();
    const files: Record<string, string> = { ...pythonProject };
    const fs = memoryScanFs(files);
    const workers: InProcessWorker[] = [];
    const client = new ScanClient(() => workers[workers.push(new InProcessWorker()) - 1] as unknown as Worker, () => fs);
    const parse = vi.spyOn(Parser.prototype, "parse");
    const scan = async () => {
      parse.mockClear();
      fs.reads.length = 0;
      const outcome = await client.scan({ projectPath: PROJECT_ROOT });
      if (outcome.stale) throw new Error("replaced");
      return { routes: outcome.result.endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`), parses: parse.mock.calls.length, usersReads: fs.reads.filter((path) => path.endsWith("users.py")).length };
    };
    expect(await scan()).toEqual({ routes: ["GET /api/users"], parses: 3, usersReads: 1 });
    expect(await scan()).toEqual({ routes: ["GET /api/users"], parses: 0, usersReads: 1 });
    const changed = memoryScanFs({ ...pythonProject, "app/users.py": `${pythonProject["app/users.py"]}\n@router.delete('/users/{id}')\ndef remove(id: int):\n    return None\n` });
    const outcome = await client.scan({ projectPath: PROJECT_ROOT }, changed);
    expect(outcome.stale || outcome.result.endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`)).toEqual(["GET /api/users", "DELETE /api/users/{id}"]);
    expect(parse).toHaveBeenCalledTimes(1);
    expect(workers).toHaveLength(1);
  });

  it.each([
    ["cancelled while it hangs", (_worker: InProcessWorker, cancel: () => void) => cancel(), { run: 1, stale: true }],
    ["crashed", (worker: InProcessWorker) => worker.crash("out of memory"), "out of memory"],
  ])("is replaced when %s, and the next scan runs in a fresh one", async (_, end, expected) => {
    const ScanClient = await loadClient();
    const hanging = () => {};
    const workers: InProcessWorker[] = [];
    const client = new ScanClient(() => workers[workers.push(new InProcessWorker(workers.length === 0 ? hanging : serveScan)) - 1] as unknown as Worker, () => memoryScanFs(project));
    const controller = new AbortController();
    const first = client.scan({ projectPath: PROJECT_ROOT }, undefined, controller.signal);
    end(workers[0], () => controller.abort());
    const settled = await first.then((outcome) => outcome, (error: Error) => error.message);
    expect(settled).toEqual(expected);
    expect(workers[0].terminated).toBe(true);
    const second = await client.scan({ projectPath: PROJECT_ROOT });
    expect(second.stale || second.result.endpoints).toHaveLength(2);
    expect(workers).toHaveLength(2);
  });
});

describe("worker messages", () => {
  it.each([
    [{ type: "fs", run: 1, call: 1, op: "readFile", path: "/p" }, true],
    [{ type: "fs", run: 2, call: 1, op: "readFile", path: "/p" }, false],
    [{ type: "fs", run: 1, call: 1, op: "writeFile", path: "/p" }, false],
    [{ type: "fs", run: 1, call: 1, op: "readFiles", paths: ["/p", "/q"] }, true],
    [{ type: "fs", run: 1, call: 1, op: "readFiles", paths: [] }, false],
    [{ type: "fs", run: 1, call: 1, op: "readFiles", paths: ["/p", 1] }, false],
    [{ type: "fs", run: 1, call: 1, op: "readFiles", paths: Array.from({ length: 513 }, (_, index) => `/p${index}`) }, false],
    [{ type: "fs", run: 1, call: "1", op: "readFile", path: "/p" }, false],
    [{ type: "progress", run: 1, progress: { stage: "parsing", message: "m", percent: 1 } }, true],
    [{ type: "progress", run: 1, progress: null }, false],
    [{ type: "result", run: 1, result: { endpoints: [], warnings: [] } }, true],
    [{ type: "result", run: 1, result: { endpoints: {} } }, false],
    [{ type: "failed", run: 1, error: "x" }, true],
    [{ type: "eval", run: 1 }, false],
    [null, false],
  ])("%j is accepted for run 1: %s", (message, accepted) => {
    expect(readWorkerMessage(message, 1) !== undefined).toBe(accepted);
  });
});

describe("the local file access", () => {
  let root = "";
  let calls: string[] = [];
  const src = (...names: string[]) => join(root, "src", ...names);

  beforeEach(() => {
    root = mkdtempSync(join(tmpdir(), "korvane-scanfs-"));
    calls = [];
    mkdirSync(join(root, "src"));
    mkdirSync(join(root, "outside"));
    writeFileSync(src("package.json"), JSON.stringify({ dependencies: { express: "4" } }));
    writeFileSync(src("a.ts"), "\uFEFFconst app = require('express')(); app.get('/a', h)");
    writeFileSync(src("latin1.ts"), Buffer.from([0x2f, 0x2f, 0xe9, 0x0a]));
    writeFileSync(src("big.js"), "x".repeat(2000));
    writeFileSync(join(root, "outside", "secret.ts"), "const app = require('express')(); app.get('/from-outside-the-tree', h)");
    symlinkSync(join(root, "outside"), src("linked"));
    symlinkSync(join(root, "outside", "secret.ts"), src("alias.ts"));
    const info = (path: string) => {
      const found = lstatSync(path);
      return { isFile: found.isFile(), isDirectory: found.isDirectory(), isSymlink: found.isSymbolicLink(), size: found.size };
    };
    // A host over this folder, answering as the file-system and path services do.
    const commands: Record<string, (args: Record<string, string>) => unknown> = {
      "plugin:fs|lstat": ({ path }) => info(path),
      "plugin:fs|read_text_file": ({ path }) => {
        const bytes = readFileSync(path);
        const text = bytes.toString("utf8");
        if (text.includes("\uFFFD")) throw "stream did not contain valid UTF-8";
        return text;
      },
      "plugin:fs|read_file": ({ path }) => [...readFileSync(path)],
      "plugin:fs|read_text_files": (args) => {
        const paths = args.paths as unknown as string[];
        return paths.map((path) => {
          if (!existsSync(path)) return { error: `ENOENT: no such file or directory: ${path}` };
          const text = readFileSync(path, "utf8");
          return text.includes("\uFFFD") ? { error: "EILSEQ: not UTF-8" } : { text };
        });
      },
      "plugin:fs|read_dir": ({ path }) =>
        readdirSync(path).sort().map((name) => {
          const found = lstatSync(join(path, name));
          return { name, isFile: found.isFile(), isDirectory: found.isDirectory(), isSymlink: found.isSymbolicLink() };
        }),
      "plugin:fs|lstat_paths": (args) =>
        (args.paths as unknown as string[]).map((path) => {
          try {
            return { info: info(path) };
          } catch {
            return { error: `ENOENT: no such file or directory: ${path}` };
          }
        }),
      "plugin:path|join": (args) => join(...(args.paths as unknown as string[])),
    };
    installFakeBridge({
      invoke: async (cmd, args) => {
        calls.push(`${cmd} ${JSON.stringify(args)}`);
        return commands[cmd](args as Record<string, string>);
      },
    });
  });

  afterEach(() => rmSync(root, { recursive: true, force: true }));

  async function localFs(maxFileBytes?: number) {
    vi.resetModules();
    const { createLocalScanFs } = await import("./localScanFs");
    return createLocalScanFs({ maxFileBytes, root: src() });
  }

  it("lists no links, declines a large file from its size without reading it, and decodes any bytes", async () => {
    const fs = await localFs(1000);
    expect(await fs.readDir(src())).toEqual([
      { name: "a.ts", isDirectory: false },
      { name: "big.js", isDirectory: false },
      { name: "latin1.ts", isDirectory: false },
      { name: "package.json", isDirectory: false },
    ]);
    expect(await fs.readFile(src("a.ts"))).toBe("const app = require('express')(); app.get('/a', h)");
    expect(await fs.readFile(src("latin1.ts"))).toBe("//\uFFFD\n");
    calls = [];
    await expect(fs.readFile(src("big.js"))).rejects.toThrow(`Skipped large file (2000 bytes): ${src("big.js")}`);
    expect(calls.filter((call) => call.includes("read_text_file") || call.includes("read_file"))).toEqual([]);
    expect(fs.notices?.()).toEqual([`Skipped large file (2000 bytes): ${src("big.js")}`]);
  });

  it.each([
    ["a linked file", () => src("alias.ts"), "Not followed"],
    ["a file below a linked folder", () => src("linked", "secret.ts"), "Not followed: a linked folder"],
    ["a file outside the folder", () => join(root, "outside", "secret.ts"), "Outside the scanned folder"],
    ["a path that climbs out", () => `${src()}/../outside/secret.ts`, "Outside the scanned folder"],
  ])("reads, lists and checks nothing through %s", async (_, path, refusal) => {
    const fs = await localFs();
    calls = [];
    await expect(fs.readFile(path())).rejects.toThrow(refusal);
    expect(await fs.exists(path())).toBe(false);
    expect(calls.filter((call) => call.includes("read_text_file") || call.includes("read_file"))).toEqual([]);
  });

  it("keeps a scan to the folder: a route in a linked file outside it is not listed", async () => {
    vi.resetModules();
    const { createLocalScanFs } = await import("./localScanFs");
    const { scanProject } = await import("../scan");
    const result = await scanProject(createLocalScanFs({ root: src() }), { projectPath: src() });
    expect(result.endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`)).toEqual(["GET /a"]);
    expect(calls.some((call) => call.includes("outside"))).toBe(false);
  });

  it("reads many files in one call, each answered as it is alone", async () => {
    const fs = await localFs(1000);
    const big = `Skipped large file (2000 bytes): ${src("big.js")}`;
    calls = [];
    expect(await fs.readFiles!(["a.ts", "latin1.ts", "big.js", "gone.ts", "alias.ts"].map((name) => src(name)))).toEqual([
      { text: "const app = require('express')(); app.get('/a', h)" },
      { text: "//\uFFFD\n" },
      { error: big, notice: big },
      { error: expect.stringMatching(/^ENOENT/) },
      { error: `Not followed: ${src("alias.ts")} is a link` },
    ]);
    // One batch read; only the file that is not UTF-8 is read again alone.
    expect(calls.filter((call) => call.startsWith("plugin:fs|read_text_files"))).toHaveLength(1);
    expect(calls.filter((call) => call.startsWith("plugin:fs|read_text_file "))).toHaveLength(1);
    expect(fs.notices?.()).toEqual([big]);
    writeFileSync(src("wide.ts"), "\u00e9".repeat(600));
    expect(await fs.readFiles!([src("wide.ts")])).toEqual([{ error: `Skipped large file (1200 bytes): ${src("wide.ts")}`, notice: `Skipped large file (1200 bytes): ${src("wide.ts")}` }]);
  });

  it("checks many paths in one call, links counting as absent", async () => {
    const fs = await localFs();
    symlinkSync(join(root, "gone"), src("dangling.ts"));
    const paths = ["a.ts", "alias.ts", "dangling.ts", "linked", "nothing.ts", "a.ts/below"].map((name) => src(name));
    calls = [];
    expect(await fs.existsMany!(paths)).toEqual([true, false, false, false, false, false]);
    expect(calls.filter((call) => call.startsWith("plugin:fs|lstat_paths"))).toHaveLength(2);
  });
});

describe("a large result", () => {
  it("reaches the page in parts and arrives whole, in the scanner's order", async () => {
    const ScanClient = await loadClient();
    const { scanProject } = await import("../scan");
    const routes = ["const app = require('express')();", ...Array.from({ length: 2 * ENDPOINTS_PER_MESSAGE + 1 }, (_, index) => `app.get('/r${index}', h);`)].join("\n");
    const files = { "package.json": JSON.stringify({ dependencies: { express: "4" } }), "src/app.ts": routes };
    const messages: string[] = [];
    const client = new ScanClient(
      () => {
        const worker = new InProcessWorker();
        worker.addEventListener("message", (event) => {
          const message = readWorkerMessage(event.data, 1);
          if (message?.type === "endpoints") messages.push(`endpoints ${message.endpoints.length}`);
          if (message?.type === "result") messages.push(`result ${message.result.endpoints.length}`);
        });
        return worker as unknown as Worker;
      },
      () => memoryScanFs(files),
    );
    const outcome = await client.scan({ projectPath: PROJECT_ROOT });
    expect(messages).toEqual([`endpoints ${ENDPOINTS_PER_MESSAGE}`, `endpoints ${ENDPOINTS_PER_MESSAGE}`, "endpoints 1", "result 0"]);
    const direct = await scanProject(memoryScanFs(files), { projectPath: PROJECT_ROOT });
    expect(outcome.stale || outcome.result.endpoints.map((endpoint) => endpoint.path)).toEqual(direct.endpoints.map((endpoint) => endpoint.path));
    expect(outcome.stale || outcome.result.endpoints).toHaveLength(2 * ENDPOINTS_PER_MESSAGE + 1);
  });

  it.each([
    [{ type: "endpoints", run: 1, json: "[]" }, true],
    [{ type: "endpoints", run: 1, json: "{}" }, false],
    [{ type: "endpoints", run: 1, json: "[1," }, false],
    [{ type: "endpoints", run: 1, json: [] }, false],
    [{ type: "endpoints", run: 2, json: "[]" }, false],
  ])("%j is accepted for run 1: %s", (message, accepted) => {
    expect(readWorkerMessage(message, 1) !== undefined).toBe(accepted);
  });
});
