import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { changeRow, cli, cliMayFail, openGitProject, openGitTab, repository, writeFiles, type GitTab } from "./support/git-views";
import type { ServeHost } from "./support/host.mjs";

// Merge and rebase conflicts made by the git command line, settled in the
// git tab; the command line then reads what the working files and the index hold.

let host: ServeHost;
let tab: GitTab;
let page: Page;
let merge = "";

const BIN = (last: number) => Uint8Array.from([0x00, 0xff, 0xfe, 0x00, 0x80, last]);
const bytes = (dir: string, path: string) => new Uint8Array(readFileSync(join(dir, path)));
const blob = (dir: string, spec: string) => cli(dir, ["rev-parse", spec]).trim();
const unmerged = (dir: string) => cli(dir, ["ls-files", "-u"]);
const bar = () => page.getByRole("toolbar", { name: "Conflict" });

/** A repository whose main and feature branches changed the same files. */
function conflicted(dir: string, sides: Record<"base" | "ours" | "theirs", Record<string, string | Uint8Array>>): string {
  repository(dir, sides.base);
  cli(dir, ["checkout", "-q", "-b", "feature"]);
  writeFiles(dir, sides.theirs);
  cli(dir, ["commit", "-q", "-am", "Theirs"]);
  cli(dir, ["checkout", "-q", "main"]);
  writeFiles(dir, sides.ours);
  cli(dir, ["commit", "-q", "-am", "Ours"]);
  return dir;
}

async function openConflict(path: string) {
  await changeRow(page, "unstaged", path).click();
  await bar().waitFor();
}

beforeAll(async () => {
  tab = await openGitTab((home) => {
    merge = conflicted(join(home, "Merge"), {
      base: { "conf.txt": "line\nbase\n", "ours.txt": "o base\n", "keep.txt": "k base\n", "bin.dat": BIN(0) },
      theirs: { "conf.txt": "line\ntheirs\n", "ours.txt": "o theirs\n", "keep.txt": "k theirs\n", "bin.dat": BIN(2) },
      ours: { "conf.txt": "line\nours\n", "ours.txt": "o ours\n", "keep.txt": "k ours\n", "bin.dat": BIN(1) },
    });
    cliMayFail(merge, ["merge", "-q", "feature"]);
    return merge;
  });
  ({ host, page } = tab);
});

afterAll(() => tab?.close());

describe("a merge conflict", () => {
  it("lists the conflicted files first and refuses to commit while they remain", async () => {
    await page.getByRole("alert").getByText("4 merge conflicts — resolve before committing", { exact: true }).waitFor();
    const unstaged = await page.locator('[data-change-row^="unstaged:"]').evaluateAll((rows) => rows.map((row) => row.getAttribute("data-change-row")));
    expect(unstaged.slice(0, 4).sort()).toEqual(["unstaged:bin.dat:conflicted", "unstaged:conf.txt:conflicted", "unstaged:keep.txt:conflicted", "unstaged:ours.txt:conflicted"]);
    await page.getByRole("textbox", { name: "Commit message" }).fill("Merge feature");
    expect(await page.getByRole("button", { name: /^Commit Changes/ }).isDisabled()).toBe(true);
    await page.getByText("Resolve 4 conflicts before committing", { exact: true }).waitFor();
  });

  it("takes their text with Accept theirs: the working file and the index hold feature's blob", async () => {
    await openConflict("conf.txt");
    expect(await bar().getByRole("button", { name: "Accept theirs" }).getAttribute("title")).toBe("Keep their version (MERGE_HEAD)");
    await bar().getByRole("button", { name: "Accept theirs" }).click();
    await changeRow(page, "staged", "conf.txt").waitFor();
    expect(readFileSync(join(merge, "conf.txt"), "utf8")).toBe(cli(merge, ["show", "feature:conf.txt"]));
    expect(blob(merge, ":conf.txt")).toBe(blob(merge, "feature:conf.txt"));
    expect(unmerged(merge)).not.toContain("conf.txt");
  });

  it("takes their bytes of a binary file whole", async () => {
    await openConflict("bin.dat");
    await bar().getByRole("button", { name: "Accept theirs" }).click();
    await changeRow(page, "staged", "bin.dat").waitFor();
    expect(bytes(merge, "bin.dat")).toEqual(BIN(2));
    expect(blob(merge, ":bin.dat")).toBe(blob(merge, "feature:bin.dat"));
  });

  it("takes our version with Accept ours", async () => {
    await openConflict("ours.txt");
    await bar().getByRole("button", { name: "Accept ours" }).click();
    await page.locator('[data-change-row="unstaged:ours.txt:conflicted"]').waitFor({ state: "detached" });
    expect(readFileSync(join(merge, "ours.txt"), "utf8")).toBe("o ours\n");
    expect(blob(merge, ":ours.txt")).toBe(blob(merge, "HEAD:ours.txt"));
    expect(unmerged(merge)).not.toContain("ours.txt");
  });

  it("asks before a side replaces a file settled by hand, and marks the hand-made version resolved", async () => {
    writeFiles(merge, { "keep.txt": "k settled\n" });
    await openConflict("keep.txt");
    const asked = new Promise<string>((resolve) =>
      page.once("dialog", (dialog) => {
        resolve(dialog.message());
        void dialog.dismiss();
      }),
    );
    await bar().getByRole("button", { name: "Accept theirs" }).click();
    expect(await asked).toBe("This file has no conflict markers left. Replace it with their version?");
    await bar().getByRole("button", { name: "Mark resolved" }).click();
    await changeRow(page, "staged", "keep.txt").waitFor();
    expect(readFileSync(join(merge, "keep.txt"), "utf8")).toBe("k settled\n");
    expect(blob(merge, ":keep.txt")).toBe(cli(merge, ["hash-object", "keep.txt"]).trim());
    expect(unmerged(merge)).toBe("");
  });

  it("commits the merge with both parents once nothing is in conflict", async () => {
    await page.getByRole("alert").waitFor({ state: "detached" });
    // The shortcut commits only once the last command has let go of git.
    await page.getByRole("button", { name: "Commit Changes (3)" }).click({ trial: true });
    await page.getByRole("textbox", { name: "Commit message" }).press("Control+Enter");
    await page.getByText("No staged changes", { exact: true }).waitFor();
    expect(cli(merge, ["log", "-1", "--format=%s|%P"]).trim()).toBe(`Merge feature|${blob(merge, "main~1")} ${blob(merge, "feature")}`);
    expect(cli(merge, ["status", "--porcelain", "--untracked-files=no"])).toBe("");
  });
});

describe("a rebase conflict", () => {
  it("labels their side by REBASE_HEAD and takes the replayed commit's version", async () => {
    const rebase = conflicted(join(host.home, "Rebase"), {
      base: { "r.txt": "base\n" },
      theirs: { "r.txt": "from feature\n" },
      ours: { "r.txt": "from main\n" },
    });
    cli(rebase, ["checkout", "-q", "feature"]);
    cliMayFail(rebase, ["rebase", "-q", "main"]);
    const replayed = blob(rebase, "REBASE_HEAD");
    await openGitProject(page, host, rebase);
    await openConflict("r.txt");
    expect(await bar().getByRole("button", { name: "Accept theirs" }).getAttribute("title")).toBe("Keep their version (REBASE_HEAD)");
    await bar().getByRole("button", { name: "Accept theirs" }).click();
    await changeRow(page, "staged", "r.txt").waitFor();
    expect(readFileSync(join(rebase, "r.txt"), "utf8")).toBe("from feature\n");
    expect(blob(rebase, ":r.txt")).toBe(blob(rebase, `${replayed}:r.txt`));
    expect(unmerged(rebase)).toBe("");
  });
});
