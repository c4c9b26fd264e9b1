/// <reference types="node" />
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, lstatSync, rmSync, statSync, symlinkSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../foundation/host/testing";
import type { ScanFs, ScanProgress } from "../core";
import { memoryScanFs, PROJECT_ROOT } from "../core/testing";
import { readWorkerMessage } from "../protocol";
import type { PageToWorker, WorkerToPage } from "../protocol";
import { serveScan } from "../worker";
import type { WorkerScope } from "../worker";

type Listener = (event: MessageEvent) => void;

/** A worker whose other end runs the real scan worker in this process; messages are cloned as postMessage does. */
class InProcessWorker {
  terminated = false;
  readonly received: PageToWorker[] = [];
  private readonly pageListeners: Listener[] = [];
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
  }

  terminate() {
    this.terminated = true;
  }
}

const project = {
  "package.json": JSON.stringify({ dependencies: { express: "4" } }),
  "src/app.ts": "import users from './routes/users';\napp.use('/api', users);",
  "src/routes/users.ts": "router.get('/users/:id', (req, res) => {}); router.post('/users', (req, res) => { req.body.name; });",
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
    expect(workers[0].terminated).toBe(true);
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
    const { DeclinedFileError } = await import("./localScanFs");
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

describe("worker messages", () => {
  it.each([
    [{ type: "fs", run: 1, call: 1, op: "readFile", path: "/p" }, true],
    [{ type: "fs", run: 2, call: 1, op: "readFile", path: "/p" }, false],
    [{ type: "fs", run: 1, call: 1, op: "writeFile", path: "/p" }, false],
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

  beforeEach(() => {
    root = mkdtempSync(join(tmpdir(), "korvane-scanfs-"));
    mkdirSync(join(root, "src"));
    mkdirSync(join(root, "outside"));
    writeFileSync(join(root, "src", "a.ts"), "\uFEFFapp.get('/a', h)");
    writeFileSync(join(root, "src", "latin1.ts"), Buffer.from([0x2f, 0x2f, 0xe9, 0x0a]));
    writeFileSync(join(root, "src", "big.js"), "x".repeat(2000));
    writeFileSync(join(root, "outside", "secret.ts"), "app.get('/secret', h)");
    symlinkSync(join(root, "outside"), join(root, "src", "linked"));
    symlinkSync(join(root, "src", "a.ts"), join(root, "src", "alias.ts"));
    // A host over this folder, answering as the file-system and path services do.
    const commands: Record<string, (args: Record<string, string>) => unknown> = {
      "plugin:fs|stat": ({ path }) => ({ isFile: statSync(path).isFile(), isDirectory: statSync(path).isDirectory(), size: statSync(path).size }),
      "plugin:fs|read_text_file": ({ path }) => {
        const bytes = readFileSync(path);
        const text = bytes.toString("utf8");
        if (text.includes("\uFFFD")) throw "stream did not contain valid UTF-8";
        return text;
      },
      "plugin:fs|read_file": ({ path }) => [...readFileSync(path)],
      "plugin:fs|read_dir": ({ path }) =>
        readdirSync(path).sort().map((name) => {
          const info = lstatSync(join(path, name));
          return { name, isFile: info.isFile(), isDirectory: info.isDirectory(), isSymlink: info.isSymbolicLink() };
        }),
      "plugin:fs|exists": ({ path }) => existsSync(path),
      "plugin:path|join": (args) => join(...(args.paths as unknown as string[])),
    };
    installFakeBridge({ invoke: async (cmd, args) => commands[cmd](args as Record<string, string>) });
  });

  afterEach(() => rmSync(root, { recursive: true, force: true }));

  it("lists linked files as files, leaves linked folders out, declines large files and decodes any bytes", async () => {
    vi.resetModules();
    const { createLocalScanFs } = await import("./localScanFs");
    const fs = createLocalScanFs({ maxFileBytes: 1000 });
    expect(await fs.readDir(join(root, "src"))).toEqual([
      { name: "a.ts", isDirectory: false },
      { name: "alias.ts", isDirectory: false },
      { name: "big.js", isDirectory: false },
      { name: "latin1.ts", isDirectory: false },
    ]);
    expect(await fs.readFile(join(root, "src", "a.ts"))).toBe("app.get('/a', h)");
    expect(await fs.readFile(join(root, "src", "latin1.ts"))).toBe("//\uFFFD\n");
    await expect(fs.readFile(join(root, "src", "big.js"))).rejects.toThrow(`Skipped large file (2000 bytes): ${join(root, "src", "big.js")}`);
    expect(fs.notices?.()).toEqual([`Skipped large file (2000 bytes): ${join(root, "src", "big.js")}`]);
  });
});
