// @vitest-environment node
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { smudgeRacyEntries, type IndexTime } from "./racyEntries";

// The git command line is the judge: it reads the index written here.
let repo: string;
const git = (...args: string[]) => execFileSync("git", ["-C", repo, ...args], { encoding: "utf8" });
const indexPath = () => join(repo, ".git", "index");
const EDITED = new Date("2026-01-02T03:04:05.000Z");
const LATER = new Date("2026-01-02T03:05:00.000Z");

beforeEach(() => {
  repo = mkdtempSync(join(tmpdir(), "korvane-racy-"));
  git("init", "-q");
  // A rewrite within one clock tick leaves ctime alike too; this stands in for that.
  git("config", "core.trustctime", "false");
  for (const name of ["edited.txt", "settled.txt"]) writeFileSync(join(repo, name), "aaaa\n");
  utimesSync(join(repo, "edited.txt"), EDITED, EDITED);
  utimesSync(join(repo, "settled.txt"), new Date("2025-01-01T00:00:00Z"), new Date("2025-01-01T00:00:00Z"));
  git("add", "edited.txt", "settled.txt");
});

afterEach(() => rmSync(repo, { recursive: true, force: true }));

/** Rewrites the file with the same size and puts back the modification time the index holds, as a rewrite in the same tick would. */
function rewriteWithinTheTick(name: string) {
  const path = join(repo, name);
  writeFileSync(path, "bbbb\n");
  utimesSync(path, EDITED, EDITED);
}

/** The index written later than its entries, as a later stage or commit leaves it. */
async function writeIndexLater(since: IndexTime | null) {
  // A view into a larger buffer, as the library's Buffers often are.
  const read = readFileSync(indexPath());
  const pool = new Uint8Array(read.length + 16);
  pool.set(read, 8);
  const written = pool.subarray(8, 8 + read.length);
  writeFileSync(indexPath(), since ? await smudgeRacyEntries(written, since) : written);
  utimesSync(indexPath(), LATER, LATER);
}

const sizeOf = (name: string) => /size: (\d+)/.exec(git("ls-files", "--debug", name))?.[1];

describe("smudgeRacyEntries", () => {
  it("without smudging, git misses a same-size rewrite once the index is written later (the fault it mends)", async () => {
    rewriteWithinTheTick("edited.txt");
    await writeIndexLater(null);
    expect(git("status", "--porcelain")).toBe("A  edited.txt\nA  settled.txt\n");
  });

  it("smudges entries modified at or after the index's previous time, so git compares their content", async () => {
    const since = { seconds: Math.floor(EDITED.getTime() / 1000), nanoseconds: 0 };
    rewriteWithinTheTick("edited.txt");
    await writeIndexLater(since);
    expect(sizeOf("edited.txt")).toBe("0");
    expect(sizeOf("settled.txt")).toBe("5");
    // The checksum holds: git reads the index without complaint and sees the change.
    expect(git("status", "--porcelain")).toBe("AM edited.txt\nA  settled.txt\n");
  });

  it.each([
    ["one second after", { seconds: Math.floor(EDITED.getTime() / 1000) + 1, nanoseconds: 0 }, "5"],
    ["the same second, a nanosecond after", { seconds: Math.floor(EDITED.getTime() / 1000), nanoseconds: 1 }, "5"],
    ["the same instant", { seconds: Math.floor(EDITED.getTime() / 1000), nanoseconds: 0 }, "0"],
  ])("compares whole times: an entry modified before %s is left alone", async (_, since, size) => {
    await writeIndexLater(since);
    expect(sizeOf("edited.txt")).toBe(size);
    expect(git("status", "--porcelain")).toBe("A  edited.txt\nA  settled.txt\n");
  });

  it("reads version 3 entries, with extended flags", async () => {
    const added = "intended.txt";
    writeFileSync(join(repo, added), "intended\n");
    git("add", "--intent-to-add", added);
    expect(readFileSync(indexPath()).readUInt32BE(4)).toBe(3);
    // Every entry is at or after this; settled.txt comes after the extended entry.
    const stamp = Math.floor(statSync(join(repo, "settled.txt")).mtimeMs / 1000);
    await writeIndexLater({ seconds: stamp, nanoseconds: 0 });
    expect([sizeOf("edited.txt"), sizeOf("settled.txt")]).toEqual(["0", "0"]);
    expect(git("status", "--porcelain")).toBe(`A  edited.txt\n A ${added}\nA  settled.txt\n`);
  });

  it("gives back what it cannot read or whose checksum does not match", async () => {
    const since = { seconds: 0, nanoseconds: 0 };
    const index = new Uint8Array(readFileSync(indexPath()));
    const corrupt = index.slice();
    corrupt[corrupt.length - 1] ^= 0xff;
    const version4 = index.slice();
    new DataView(version4.buffer).setUint32(4, 4);
    for (const unreadable of [corrupt, version4, index.subarray(0, 30), new TextEncoder().encode("not an index at all, no")]) {
      expect(await smudgeRacyEntries(unreadable, since)).toBe(unreadable);
    }
  });
});
