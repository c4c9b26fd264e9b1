// Times the git operations against the real host, each beside the git command
// line in the same run:
//   stage   2,000 request files (20 folders) staged, committed and pushed to
//           `git http-backend` on loopback, beside `git add -A`, `git commit`
//           and `git push` of the same files, with the host calls counted and
//           the size of each side's pack;
//   status  a 5,000-file tree (50 folders) whose index is up to date, its
//           objects loose and then packed, with the host's content reads of
//           work-tree files counted (the goal is none);
//   fetch   50 MB (and 10 MB) of incompressible files from `git http-backend`
//           on loopback, beside `git fetch` of the same repository, with the
//           time spent waiting for the host apart from the page's own work, and
//           the backend's own time (which both sides wait for) told apart.
// Run from the repository root after building the host:
//   node bench/git.mjs [runs] [megabytes…]   (default 5 runs, fetches of 50 and 10 MB;
//                                             KORVANE_BINARY picks another host;
//                                             GIT_BENCH=stage,status,fetch picks sections)
import { execFile, execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { runnerImport } from "vite";
import { startGitServer } from "../e2e/support/git-server.mjs";
import { startServeHost } from "../e2e/support/host.mjs";
import { pointPageAt } from "../e2e/support/node-page.mjs";
import { median } from "./support.mjs";

const RUNS = Number(process.argv[2] ?? 5);
const FILES = 5000;
const FOLDERS = 50;
const FETCH_MB = 50;
const FETCH_SIZES = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [FETCH_MB, 10];
const STATUS_GOAL_MS = 1000;
const FETCH_GOAL_MS = 10_000;
const STAGE_FILES = 2000;
const STAGE_FOLDERS = 20;
// Staging with committing, and pushing, each within this many times the command line.
const STAGE_GOAL_RATIO = 2;
const SECTIONS = new Set((process.env.GIT_BENCH ?? "stage,status,fetch").split(","));

// The session bus is not needed: no credentials are saved.
process.env.DBUS_SESSION_BUS_ADDRESS = "unix:path=/nonexistent/korvane-bench-bus";
const host = await startServeHost();
pointPageAt(host);

// Host calls, reads of files outside .git, and the time from sending each
// call to having its whole reply, by command.
const counts = { calls: 0, workTreeReads: 0, hostMs: new Map(), byCommand: new Map() };
const plainFetch = globalThis.fetch;
globalThis.fetch = async (input, init) => {
  if (!String(input).endsWith("/ipc/invoke")) return plainFetch(input, init);
  counts.calls++;
  let cmd;
  if (typeof init?.body === "string") {
    const { cmd: named, args } = JSON.parse(init.body);
    cmd = named;
    if (cmd === "plugin:fs|read_file" && !String(args?.path).includes("/.git/")) counts.workTreeReads++;
  } else if (init?.body instanceof Blob) {
    // A long call goes as a blob (the pack's write): its command is at its head.
    cmd = /^\{"cmd":"([^"]*)"/.exec(await init.body.slice(0, 256).text())?.[1] ?? "(blob)";
  } else {
    cmd = "(other)";
  }
  counts.byCommand.set(cmd, (counts.byCommand.get(cmd) ?? 0) + 1);
  const start = performance.now();
  const response = await plainFetch(input, init);
  const body = await response.arrayBuffer();
  counts.hostMs.set(cmd, (counts.hostMs.get(cmd) ?? 0) + performance.now() - start);
  return new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
};
const resetCounts = () => {
  counts.calls = counts.workTreeReads = 0;
  counts.hostMs.clear();
  counts.byCommand.clear();
};
// The host calls since the last reset, most frequent first, as "command ×count (time waited)".
const callsByCommand = () =>
  [...counts.byCommand]
    .sort((a, b) => b[1] - a[1])
    .map(([cmd, count]) => `${cmd.replace(/^plugin:fs\|/, "")} ×${count} (${(counts.hostMs.get(cmd) ?? 0).toFixed(0)} ms)`)
    .join(", ");
const hostTotal = () => [...counts.hostMs.values()].reduce((sum, ms) => sum + ms, 0);

const root = fileURLToPath(new URL("..", import.meta.url));
// The operations alone: the git folder's index also brings the panel's components and their styles.
const { module: git } = await runnerImport(`${root}ui/projects/git/operations.ts`, { root, configFile: false, logLevel: "error" });
const operations = git.getGitOperations();
const runChild = promisify(execFile);
const cli = (dir, ...args) => execFileSync("git", ["-C", dir, ...args], { encoding: "utf8", maxBuffer: 1 << 26 });
const time = async (work) => {
  const start = performance.now();
  await work();
  return performance.now() - start;
};
const range = (values) => `${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)} ms (median ${median(values).toFixed(0)})`;

/** Request files as a project holds them: similar JSON texts of a few hundred bytes. */
function writeRequests(dir) {
  const collections = join(dir, "korvane", "collections");
  mkdirSync(collections, { recursive: true });
  writeFileSync(join(dir, "korvane", "workspace.json"), '{"id":"ws_bench","name":"Bench"}\n');
  for (let f = 0; f < STAGE_FOLDERS; f++) {
    const folder = join(collections, `Folder ${f}`);
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, "_folder.json"), `${JSON.stringify({ id: `fld_${f}`, name: `Folder ${f}`, seq: f }, null, 2)}\n`);
    for (let i = 0; i < STAGE_FILES / STAGE_FOLDERS; i++) {
      const request = {
        id: `req_${f}_${i}`,
        name: `Request ${i}`,
        method: i % 3 === 0 ? "POST" : "GET",
        url: `{{baseUrl}}/folders/${f}/items/${i}?page=1`,
        headers: [{ key: "Accept", value: "application/json", enabled: true }],
        query: [{ key: "page", value: "1", enabled: true }],
        body: i % 3 === 0 ? { type: "json", content: `{\n  "item": ${i},\n  "folder": ${f}\n}` } : { type: "none", content: "" },
        auth: { type: "none" },
        tags: [],
        seq: i,
        createdAt: "2026-01-01T00:00:00.000Z",
        updatedAt: "2026-01-01T00:00:00.000Z",
      };
      writeFileSync(join(folder, `Request ${i}.zelk`), `${JSON.stringify(request, null, 2)}\n`);
    }
  }
}

const bench = { name: "Bench", email: "bench@localhost" };
const cliIdentity = ["-c", `user.name=${bench.name}`, "-c", `user.email=${bench.email}`];

// Stage, commit and push of a new project's files, each side into its own bare repository.
async function stageCommitPush() {
  const remotes = join(host.home, "stage-remotes");
  mkdirSync(remotes, { recursive: true });
  const server = await startGitServer({ root: remotes });
  const figures = { stage: [], status: [], commit: [], push: [], cliAdd: [], cliCommit: [], cliPush: [], calls: { stage: [], commit: [], push: [] }, byCommand: {}, pack: [], cliPack: [], backend: [], cliBackend: [] };
  // The size of the one receive-pack body sent since the `asked`-th request.
  const packBytes = (asked) => server.seen.slice(asked).filter((entry) => entry.method === "POST" && entry.path.endsWith("/git-receive-pack")).reduce((sum, entry) => sum + entry.bodyBytes, 0);
  // The time git http-backend took over the requests since the `asked`-th (both sides wait for it: receive-pack indexing the pack).
  const backendTime = (asked) => server.seen.slice(asked).reduce((sum, entry) => sum + (entry.backendMs ?? 0), 0);
  try {
    for (let run = 0; run < RUNS; run++) {
      const ours = join(host.home, `stage-${run}`);
      const theirs = join(host.home, `stage-cli-${run}`);
      writeRequests(ours);
      writeRequests(theirs);
      for (const name of [`ours-${run}`, `cli-${run}`]) execFileSync("git", ["init", "-q", "--bare", "-b", "main", join(remotes, `${name}.git`)]);

      await operations.init(ours);
      let paths = [];
      resetCounts();
      figures.status.push(await time(async () => (paths = (await operations.status(ours)).changes.map((change) => change.path))));
      figures.byCommand.status = callsByCommand();
      if (paths.length !== STAGE_FILES + STAGE_FOLDERS + 1) throw new Error(`the status lists ${paths.length} new files`);
      resetCounts();
      figures.stage.push(await time(() => operations.stage(ours, paths)));
      figures.calls.stage.push(counts.calls);
      figures.byCommand.stage = callsByCommand();
      resetCounts();
      figures.commit.push(await time(() => operations.commit(ours, "Requests")));
      figures.calls.commit.push(counts.calls);
      figures.byCommand.commit = callsByCommand();
      await operations.addRemote(ours, "origin", `${server.origin}/ours-${run}.git`);
      resetCounts();
      let asked = server.seen.length;
      figures.push.push(await time(() => operations.push(ours)));
      figures.calls.push.push(counts.calls);
      figures.byCommand.push = callsByCommand();
      figures.pack.push(packBytes(asked));
      figures.backend.push(backendTime(asked));

      cli(theirs, "init", "-q", "-b", "main");
      figures.cliAdd.push(await time(async () => cli(theirs, "add", "-A")));
      figures.cliCommit.push(await time(async () => cli(theirs, ...cliIdentity, "commit", "-q", "-m", "Requests")));
      cli(theirs, "remote", "add", "origin", `${server.origin}/cli-${run}.git`);
      asked = server.seen.length;
      // Not a synchronous child: the git server answers from this process.
      figures.cliPush.push(await time(() => runChild("git", ["-C", theirs, "push", "-q", "origin", "main"])));
      figures.cliPack.push(packBytes(asked));
      figures.cliBackend.push(backendTime(asked));

      // The same files make the same tree; the remote holds the commit whole.
      if (cli(ours, "rev-parse", "HEAD^{tree}") !== cli(theirs, "rev-parse", "HEAD^{tree}")) throw new Error("the commit's tree differs from the command line's");
      if (cli(join(remotes, `ours-${run}.git`), "rev-parse", "main") !== cli(ours, "rev-parse", "HEAD")) throw new Error("the remote's main is not the pushed commit");
      cli(join(remotes, `ours-${run}.git`), "fsck", "--strict");
      rmSync(ours, { recursive: true, force: true });
      rmSync(theirs, { recursive: true, force: true });
    }
  } finally {
    await server.close();
  }
  const calls = (list) => `${Math.min(...list)}–${Math.max(...list)} host calls`;
  const kilobytes = (list) => `${(median(list) / 1024).toFixed(0)} kB`;
  const both = figures.stage.map((ms, run) => ms + figures.commit[run]);
  const cliBoth = figures.cliAdd.map((ms, run) => ms + figures.cliCommit[run]);
  const stageRatio = median(both) / median(cliBoth);
  const pushRatio = median(figures.push) / median(figures.cliPush);
  console.log(`stage, commit and push of ${STAGE_FILES} request files in ${STAGE_FOLDERS} folders (new repository), ${RUNS} runs`);
  console.log(`  korvane      status ${range(figures.status)}; stage ${range(figures.stage)}, ${calls(figures.calls.stage)}; commit ${range(figures.commit)}, ${calls(figures.calls.commit)}`);
  const own = (list, backend) => list.map((ms, run) => ms - backend[run]);
  console.log(`               push ${range(figures.push)}, ${calls(figures.calls.push)}, pack ${kilobytes(figures.pack)}; without the backend's time ${range(own(figures.push, figures.backend))}`);
  for (const [step, line] of Object.entries(figures.byCommand)) console.log(`    ${step} (last run): ${line}`);
  console.log(`  git          add -A ${range(figures.cliAdd)}; commit ${range(figures.cliCommit)}; push ${range(figures.cliPush)}, pack ${kilobytes(figures.cliPack)}; without the backend's time ${range(own(figures.cliPush, figures.cliBackend))}`);
  console.log(`  ratio stage+commit ${stageRatio.toFixed(1)}× git, push ${pushRatio.toFixed(1)}× git; goal ≤ ${STAGE_GOAL_RATIO}× for each: ${stageRatio <= STAGE_GOAL_RATIO && pushRatio <= STAGE_GOAL_RATIO ? "met" : "not met"}`);
}

try {
  if (SECTIONS.has("stage")) await stageCommitPush();
  if (SECTIONS.has("status")) {
    // Status of an unchanged tree, its objects loose as the command line wrote
    // them, then packed as after a clone or `git gc`.
    const tree = join(host.home, "tree");
    for (let f = 0; f < FOLDERS; f++) {
      mkdirSync(join(tree, `folder-${f}`), { recursive: true });
      for (let i = 0; i < FILES / FOLDERS; i++) writeFileSync(join(tree, `folder-${f}`, `request-${i}.json`), `{"id":"req_${f}_${i}","url":"https://api.example/${f}/${i}"}\n`);
    }
    cli(tree, "init", "-q", "-b", "main");
    // No automatic packing: the first figure is of loose objects.
    cli(tree, "config", "gc.auto", "0");
    cli(tree, "add", ".");
    cli(tree, "-c", "user.name=Bench", "-c", "user.email=bench@localhost", "commit", "-q", "-m", "tree");

    for (const objects of ["loose", "packed"]) {
      if (objects === "packed") cli(tree, "gc", "-q");
      // Past the index's own second, so no entry is racily clean.
      cli(tree, "update-index", "--refresh");
      const ours = [];
      const theirs = [];
      const reads = [];
      const calls = [];
      const inHost = [];
      await operations.status(tree); // warm-up
      for (let run = 0; run < RUNS; run++) {
        resetCounts();
        let status;
        ours.push(await time(async () => (status = await operations.status(tree))));
        reads.push(counts.workTreeReads);
        calls.push(counts.calls);
        inHost.push(hostTotal());
        if (status.changes.length !== 0) throw new Error(`the unchanged tree shows ${status.changes.length} changes`);
        theirs.push(await time(async () => cli(tree, "status", "--porcelain")));
      }
      console.log(`status, ${FILES} files, index up to date, objects ${objects}, ${RUNS} runs`);
      console.log(`  korvane      ${range(ours)}; host calls ${Math.min(...calls)}–${Math.max(...calls)} (waiting for them ${range(inHost)}); work-tree content reads ${Math.max(...reads)}`);
      console.log(`  git status   ${range(theirs)}`);
      console.log(`  ratio ${(median(ours) / median(theirs)).toFixed(1)}× git; goal < ${STATUS_GOAL_MS} ms with 0 content reads: ${median(ours) < STATUS_GOAL_MS && Math.max(...reads) === 0 ? "met" : "not met"}`);
    }
  }

  if (SECTIONS.has("fetch")) {
    // Fetches, 50 MB being the goal's size.
    const remotes = join(host.home, "remotes");
    mkdirSync(remotes, { recursive: true });
    const server = await startGitServer({ root: remotes });
    try {
      for (const megabytes of FETCH_SIZES) {
        const source = join(host.home, `source-${megabytes}`);
        mkdirSync(source, { recursive: true });
        cli(source, "init", "-q", "-b", "main");
        for (let i = 0; i < megabytes; i++) writeFileSync(join(source, `blob-${i}.bin`), randomBytes(1 << 20));
        cli(source, "add", ".");
        cli(source, "-c", "user.name=Bench", "-c", "user.email=bench@localhost", "commit", "-q", "-m", "payload");
        execFileSync("git", ["clone", "-q", "--bare", source, join(remotes, `big-${megabytes}.git`)]);
        const url = `${server.origin}/big-${megabytes}.git`;
        const oursFetch = [];
        const theirsFetch = [];
        const theirsServer = [];
        // The time git http-backend took over the requests since the `asked`-th: both sides wait for it.
        const backendTime = (asked) => server.seen.slice(asked).reduce((sum, entry) => sum + (entry.backendMs ?? 0), 0);
        const shares = [];
        let failure = null;
        const fetchRuns = Math.max(1, Math.min(RUNS, 3));
        for (let run = 0; run < fetchRuns && !failure; run++) {
          const dir = join(host.home, `fetch-${megabytes}-${run}`);
          mkdirSync(dir);
          await operations.init(dir);
          await operations.addRemote(dir, "origin", url);
          try {
            resetCounts();
            const asked = server.seen.length;
            oursFetch.push(await time(() => operations.fetch(dir)));
            shares.push({ http: counts.hostMs.get("git_http_request") ?? 0, other: hostTotal() - (counts.hostMs.get("git_http_request") ?? 0), total: oursFetch.at(-1), server: backendTime(asked) });
            if (cli(dir, "rev-parse", "refs/remotes/origin/main") !== cli(source, "rev-parse", "HEAD")) throw new Error("the fetch brought another commit");
          } catch (error) {
            failure = error instanceof Error ? error.message : String(error);
          }
          const peer = join(host.home, `cli-fetch-${megabytes}-${run}`);
          execFileSync("git", ["init", "-q", peer]);
          // Not a synchronous child: the git server answers from this process.
          const asked = server.seen.length;
          theirsFetch.push(await time(() => runChild("git", ["-C", peer, "fetch", "-q", url, "main"])));
          theirsServer.push(backendTime(asked));
          rmSync(dir, { recursive: true, force: true });
          rmSync(peer, { recursive: true, force: true });
        }
        console.log(`fetch, ${megabytes} MB of incompressible files over git http-backend, ${fetchRuns} runs`);
        console.log(failure ? `  korvane      failed: ${failure}` : `  korvane      ${range(oursFetch)}`);
        if (!failure) {
          // The page's own work is the rest: decoding the replies, the library indexing the pack, encoding the writes.
          const part = (pick) => range(shares.map(pick));
          console.log(`    waiting for git_http_request ${part((share) => share.http)} (of which git http-backend making the pack ${part((share) => share.server)}); for the other host calls (the pack's writes) ${part((share) => share.other)}; the page's own work ${part((share) => share.total - share.http - share.other)}`);
          console.log(`    without the backend's time ${part((share) => share.total - share.server)}`);
        }
        console.log(`  git fetch    ${range(theirsFetch)}`);
        console.log(`    without the backend's time ${range(theirsFetch.map((ms, run) => ms - theirsServer[run]))}`);
        if (!failure) console.log(`  ratio ${(median(oursFetch) / median(theirsFetch)).toFixed(1)}× git${megabytes === FETCH_MB ? `; goal < ${FETCH_GOAL_MS} ms: ${median(oursFetch) < FETCH_GOAL_MS ? "met" : "not met"}` : ""}`);
      }
    } finally {
      await server.close();
    }
  }
} finally {
  globalThis.fetch = plainFetch;
  await host.stop();
}
