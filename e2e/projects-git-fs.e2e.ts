import { execFileSync } from "node:child_process";
import { chmodSync, lstatSync, mkdirSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import git from "isomorphic-git";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createGitLibraryFs } from "../ui/projects";
import { startDataHost, type DataHost } from "./support/data-host";

/*
 * The git library runs here on a real folder through the adapter and the real
 * host; the git command line reads what it wrote.
 */

let host: DataHost;
let dir: string;
const fs = createGitLibraryFs();
const cli = (...args: string[]) => execFileSync("git", ["-C", dir, ...args], { encoding: "utf8" });

beforeAll(async () => {
  host = await startDataHost();
  dir = join(host.home, "repo");
  mkdirSync(join(dir, "sub"), { recursive: true });
  writeFileSync(join(dir, "a.txt"), "alpha\n");
  writeFileSync(join(dir, "run.sh"), "#!/bin/sh\necho hi\n");
  chmodSync(join(dir, "run.sh"), 0o755);
  writeFileSync(join(dir, "sub/b.txt"), "beta\n");
  symlinkSync("a.txt", join(dir, "link"));
});

afterAll(async () => {
  await host?.stop();
});

const MAX_UINT32 = 2n ** 32n;

/** The stat fields of each index entry as `git ls-files --debug` prints them. */
function indexEntries(): Record<string, Record<string, string>> {
  const entries: Record<string, Record<string, string>> = {};
  let current: Record<string, string> = {};
  for (const line of cli("ls-files", "--debug").split("\n")) {
    if (line === "") continue;
    if (!line.startsWith(" ")) entries[line] = current = {};
    else for (const [, name, value] of line.matchAll(/(\w+): (\S+)/g)) current[name!] = value!;
  }
  return entries;
}

describe("the git library over the host's file system", () => {
  it("initialises a repository that the command line reads", async () => {
    await git.init({ fs, dir, defaultBranch: "main" });
    expect(cli("symbolic-ref", "HEAD").trim()).toBe("refs/heads/main");
    expect(cli("config", "--get", "core.bare").trim()).toBe("false");
  });

  it("adds files with their modes, link targets and the same stat cache the command line keeps", async () => {
    for (const filepath of ["a.txt", "run.sh", "sub/b.txt", "link"]) await git.add({ fs, dir, filepath });
    expect(cli("ls-files", "-s")).toMatch(/^100644 [0-9a-f]{40} 0\ta\.txt\n120000 [0-9a-f]{40} 0\tlink\n100755 [0-9a-f]{40} 0\trun\.sh\n100644 [0-9a-f]{40} 0\tsub\/b\.txt\n$/);
    expect(cli("cat-file", "-p", ":link")).toBe("a.txt");
    expect(cli("cat-file", "-p", ":run.sh")).toBe("#!/bin/sh\necho hi\n");
    const entries = indexEntries();
    for (const filepath of ["a.txt", "run.sh", "sub/b.txt", "link"]) {
      const stat = lstatSync(join(dir, filepath), { bigint: true });
      const time = (ns: bigint) => `${ns / 1_000_000_000n}:${ns % 1_000_000_000n}`;
      expect(entries[filepath], filepath).toEqual({
        ctime: time(stat.ctimeNs),
        mtime: time(stat.mtimeNs),
        dev: String(stat.dev % MAX_UINT32),
        ino: String(stat.ino % MAX_UINT32),
        uid: String(stat.uid),
        gid: String(stat.gid),
        size: String(stat.size),
        flags: expect.any(String),
      });
    }
    // Nothing looks changed to the command line without it reading the files again.
    expect(cli("diff-files", "--name-status")).toBe("");
  });

  it("gives the status matrix that agrees with the command line's status", async () => {
    writeFileSync(join(dir, "a.txt"), "alpha changed\n");
    writeFileSync(join(dir, "new.txt"), "new\n");
    const matrix = await git.statusMatrix({ fs, dir });
    expect(matrix).toEqual([
      // Added, then changed again in the working tree.
      ["a.txt", 0, 2, 3],
      ["link", 0, 2, 2],
      ["new.txt", 0, 2, 0],
      ["run.sh", 0, 2, 2],
      ["sub/b.txt", 0, 2, 2],
    ]);
    expect(cli("status", "--porcelain")).toBe("AM a.txt\nA  link\nA  run.sh\nA  sub/b.txt\n?? new.txt\n");
  });
});
