import { existsSync, readFileSync, unlinkSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { changeRow, cli, openGitTab, repository, writeFiles, type GitTab } from "./support/git-views";

// The changes view and the diff view against a repository the git command
// line made and reads back: stage all, commit with Ctrl+Enter, one file in
// and out of the index, the diffs of added, deleted, binary and identical
// files, and discarding.

let tab: GitTab;
let page: Page;
let project = "";

const LOGO = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x00, 0xff, 0x10, 0x00]);
const porcelain = () => cli(project, ["status", "--porcelain", "--untracked-files=all"]);
const diffView = () => page.locator("[data-git-diff]");

async function showDiff(path: string) {
  await changeRow(page, "unstaged", path).click();
  await diffView().getByRole("heading", { name: path, exact: true }).waitFor();
}

beforeAll(async () => {
  tab = await openGitTab((home) => repository(join(home, "Shop"), { "a.txt": "alpha\n", "logo.bin": LOGO, "crlf.txt": "a\nb\n" }));
  ({ page, project } = tab);
});

afterAll(() => tab?.close());

describe("the changes view", () => {
  it("stages the project's new files at once and commits them with Ctrl+Enter", async () => {
    await changeRow(page, "unstaged", "korvane/workspace.json").waitFor();
    expect(await page.getByText("No staged changes", { exact: true }).count()).toBe(1);
    await page.getByRole("button", { name: "Stage all", exact: true }).last().click();
    await page.getByText("No unstaged changes", { exact: true }).waitFor();
    await changeRow(page, "staged", "korvane/workspace.json").waitFor();

    const box = page.getByRole("textbox", { name: "Commit message" });
    await box.fill("Add the korvane workspace");
    // The shortcut commits only once staging has let go of git.
    await page.getByRole("button", { name: /^Commit Changes \(\d+\)$/ }).click({ trial: true });
    await box.press("Control+Enter");
    await page.getByText("Nothing to commit", { exact: true }).waitFor();
    expect(await box.inputValue()).toBe("");
    expect(cli(project, ["log", "-1", "--format=%s"]).trim()).toBe("Add the korvane workspace");
    expect(cli(project, ["ls-files", "korvane/workspace.json"]).trim()).toBe("korvane/workspace.json");
    expect(porcelain()).toBe("");
  });

  it("moves one file into the index with + and out again with −", async () => {
    unlinkSync(join(project, "a.txt"));
    writeFiles(project, { "n.txt": "x\ny\n", "logo.bin": Uint8Array.from([...LOGO, 0x01]), "crlf.txt": "a\r\nb\r\n" });
    await page.getByRole("button", { name: "Refresh", exact: true }).click();
    await changeRow(page, "unstaged", "n.txt").getByRole("button", { name: "Stage n.txt" }).click();
    await changeRow(page, "staged", "n.txt").waitFor();
    expect(porcelain()).toContain("A  n.txt\n");
    await changeRow(page, "staged", "n.txt").getByRole("button", { name: "Unstage n.txt" }).click();
    await changeRow(page, "unstaged", "n.txt").waitFor();
    expect(porcelain()).toContain("?? n.txt\n");
  });
});

describe("the diff view", () => {
  beforeAll(async () => {
    await page.getByRole("button", { name: "Stage all", exact: true }).last().click();
    await changeRow(page, "staged", "a.txt").waitFor();
    await changeRow(page, "staged", "n.txt").getByRole("button", { name: "Unstage n.txt" }).click();
    await changeRow(page, "unstaged", "n.txt").waitFor();
  });

  it("shows a new file as additions from line 1 under the badge ADDED", async () => {
    await showDiff("n.txt");
    await diffView().getByText("Unstaged Changes", { exact: true }).waitFor();
    expect(await diffView().locator("[data-diff-badge]").textContent()).toBe("ADDED");
    expect(await diffView().getByText("@@ -0,0 +1,2 @@", { exact: true }).count()).toBe(1);
    expect(await diffView().locator('[data-diff-line="add"]').count()).toBe(2);
    expect(await diffView().locator('[data-diff-line="del"], [data-diff-line="context"]').count()).toBe(0);
    expect(await changeRow(page, "unstaged", "n.txt").getAttribute("aria-current")).toBe("true");
  });

  it("shows a deleted file as deletions under the badge DELETED", async () => {
    await changeRow(page, "staged", "a.txt").click();
    await diffView().getByRole("heading", { name: "a.txt", exact: true }).waitFor();
    await diffView().getByText("Staged Changes", { exact: true }).waitFor();
    expect(await diffView().locator("[data-diff-badge]").textContent()).toBe("DELETED");
    expect(await diffView().getByText("@@ -1,1 +0,0 @@", { exact: true }).count()).toBe(1);
    expect(await diffView().locator('[data-diff-line="del"]').first().textContent()).toContain("alpha");
  });

  it("shows no rows for binary content and says when only line ends differ", async () => {
    await changeRow(page, "staged", "logo.bin").click();
    await diffView().getByText("Binary file — contents not shown.", { exact: true }).waitFor();
    expect(await diffView().locator("[data-diff-line]").count()).toBe(0);
    await changeRow(page, "staged", "crlf.txt").click();
    await diffView().getByText("No textual differences.", { exact: true }).waitFor();
  });

  it("leaves the diff with ← Back to Overview, and the file is no longer selected", async () => {
    await diffView().getByRole("button", { name: "← Back to Overview" }).click();
    await diffView().waitFor({ state: "detached" });
    expect(await page.locator('[data-change-row][aria-current="true"]').count()).toBe(0);
  });
});

describe("discarding", () => {
  it("asks first, then restores every unstaged file from the last commit and deletes the new one", async () => {
    for (const path of ["a.txt", "logo.bin", "crlf.txt"]) {
      await changeRow(page, "staged", path).getByRole("button", { name: `Unstage ${path}` }).click();
      await changeRow(page, "unstaged", path).waitFor();
    }
    await page.getByText("No staged changes", { exact: true }).waitFor();
    expect(porcelain().split("\n").filter(Boolean).sort()).toEqual([" D a.txt", " M crlf.txt", " M logo.bin", "?? n.txt"]);

    const asked = new Promise<string>((resolve) =>
      page.once("dialog", (dialog) => {
        resolve(dialog.message());
        void dialog.accept();
      }),
    );
    await page.getByRole("button", { name: "Discard all unstaged" }).click();
    expect(await asked).toBe("Discard local changes in 4 file(s)? This cannot be undone.");
    await page.getByText("Nothing to commit", { exact: true }).waitFor();
    expect(porcelain()).toBe("");
    expect(readFileSync(join(project, "a.txt"), "utf8")).toBe("alpha\n");
    expect(readFileSync(join(project, "crlf.txt"), "utf8")).toBe("a\nb\n");
    expect(new Uint8Array(readFileSync(join(project, "logo.bin")))).toEqual(LOGO);
    expect(existsSync(join(project, "n.txt"))).toBe(false);
  });
});
