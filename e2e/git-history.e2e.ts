import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { cli, openGitTab, sectionLink, writeFiles, type GitTab } from "./support/git-views";

// The history view over a repository whose commits the git command line made
// on two branches at set author times.

let tab: GitTab;
let page: Page;
let project = "";
const now = Date.now();
const OLD = now - 20 * 86_400_000;

function commitAt(message: string, at: number, file: string) {
  writeFiles(project, { [file]: `${message}\n` });
  cli(project, ["add", "-A"]);
  const date = `@${Math.floor(at / 1000)} +0000`;
  cli(project, ["commit", "-q", "-m", message], { GIT_AUTHOR_DATE: date, GIT_COMMITTER_DATE: date });
}

const rows = () => page.locator("[data-commit]");
const rowTexts = () => rows().evaluateAll((items) => items.map((item) => item.textContent));
const filter = () => page.getByRole("combobox", { name: "Filter commits by branch" });

beforeAll(async () => {
  tab = await openGitTab((home) => {
    project = join(home, "History");
    mkdirSync(project);
    cli(project, ["init", "-q", "-b", "main"]);
    commitAt("Old base", OLD, "base.txt");
    cli(project, ["checkout", "-q", "-b", "feature"]);
    commitAt("Feature work\n\nWith a body.", now - 3 * 3_600_000, "feature.txt");
    cli(project, ["checkout", "-q", "main"]);
    commitAt("Main fix", now - 2 * 3_600_000 - 10 * 60_000, "fix.txt");
    return project;
  });
  ({ page } = tab);
});

afterAll(() => tab?.close());

describe("the history view", () => {
  it("lists the commits of every branch newest first, with branch labels, short ids and ages", async () => {
    await sectionLink(page, "Commits").click();
    await page.getByText("3 shown · all branches", { exact: true }).waitFor();
    const oldDate = await page.evaluate((at) => new Date(at).toLocaleDateString(undefined, { month: "short", day: "numeric", year: "numeric" }), OLD);
    const short = (ref: string) => cli(project, ["rev-parse", "--short=7", ref]).trim();
    expect(await rowTexts()).toEqual([
      `Main fixmain · HEAD${short("main")}·Cli·2h ago`,
      `Feature workfeature · tip${short("feature")}·Cli·3h ago`,
      `Old basefeaturemain${short("main~1")}·Cli·${oldDate}`,
    ]);
    expect(await rows().first().getByText("main · HEAD").getAttribute("title")).toBe("Tip of main");
    expect(await rows().last().getByText("feature", { exact: true }).getAttribute("title")).toBe("On branch feature");
  });

  it("narrows the list to one branch, offering the current one marked", async () => {
    // The branch list is read after the commits.
    await filter().locator("option", { hasText: "feature" }).waitFor({ state: "attached" });
    expect(await filter().locator("option").allTextContents()).toEqual(["All branches", "feature", "main (current)"]);
    await filter().selectOption("feature");
    await page.getByText("2 shown · on feature", { exact: true }).waitFor();
    expect((await rowTexts()).map((text) => text?.split(/feature|main/)[0])).toEqual(["Feature work", "Old base"]);
    await filter().selectOption("all");
    await page.getByText("3 shown · all branches", { exact: true }).waitFor();
  });
});
