// Times the git operations against the real host, each beside the git command
// line in the same run:
//   status  a 5,000-file tree (50 folders) whose index is up to date, its
//           objects loose and then packed, with the host's content reads of
//           work-tree files counted (the goal is none);
//   fetch   50 MB (and 10 MB) of incompressible files from `git http-backend`
//           on loopback, beside `git fetch` of the same repository, with the
//           time spent waiting for the host apart from the page's own work, and
//           the backend's own time (which both sides wait for) told apart.
// Run from the repository root after building the host:
//   node bench/git.mjs [runs] [megabytes…]   (default 5 runs, fetches of 50 and 10 MB;
//                                             KORVANE_BINARY picks another host)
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

// The session bus is not needed: no credentials are saved.
process.env.DBUS_SESSION_BUS_ADDRESS = "unix:path=/nonexistent/korvane-bench-bus";
const host = await startServeHost();
pointPageAt(host);

// Host calls, reads of files outside .git, and the time from sending each
// call to having its whole reply, by command.
const counts = { calls: 0, workTreeReads: 0, hostMs: new Map() };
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
  const start = performance.now();
  const response = await plainFetch(input, init);
  const body = await response.arrayBuffer();
  counts.hostMs.set(cmd, (counts.hostMs.get(cmd) ?? 0) + performance.now() - start);
  return new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
};
const resetCounts = () => {
  counts.calls = counts.workTreeReads = 0;
  counts.hostMs.clear();
};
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

try {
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
} finally {
  globalThis.fetch = plainFetch;
  await host.stop();
}
