// @vitest-environment node
import { describe, expect, it } from "vitest";
import { gitPanelPage, syncLinkCounters, type GitPanelFacts } from "./panelPage";

const repository: GitPanelFacts = { projectPath: "/p", hasRepository: true, hasRemote: true, view: "changes", hasSelectedDiff: false };

describe("the page the git tab shows", () => {
  it.each<[string, Partial<GitPanelFacts>, string]>([
    ["no project, whatever else is set", { projectPath: null, hasSelectedDiff: true, view: "sync" }, "openProject"],
    ["a project without a repository, even with a file selected", { hasRepository: false, hasSelectedDiff: true }, "init"],
    ["a selected file in the changes view", { hasSelectedDiff: true }, "diff"],
    ["a selection left behind in another view does not show its diff", { hasSelectedDiff: true, view: "commits" }, "commits"],
    ["the remotes view with a remote", { view: "remotes" }, "remotes"],
    ["the remotes view without a remote", { view: "remotes", hasRemote: false }, "connectRemote"],
    ["the sync view with a remote", { view: "sync" }, "sync"],
    ["the sync view without a remote", { view: "sync", hasRemote: false }, "connectRemote"],
    ["the changes view with nothing selected", {}, "overview"],
  ])("%s", (_, facts, page) => {
    expect(gitPanelPage({ ...repository, ...facts })).toBe(page);
  });
});

describe("the counters after the Sync link", () => {
  it.each<[boolean, number, number, string | null]>([
    [true, 2, 0, "↑2 ↓0"],
    [true, 0, 3, "↑0 ↓3"],
    [true, 0, 0, null],
    [false, 4, 1, null],
  ])("remote %s, ahead %i, behind %i", (hasRemote, ahead, behind, shown) => {
    expect(syncLinkCounters(hasRemote, ahead, behind)).toBe(shown);
  });
});
