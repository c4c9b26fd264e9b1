import { afterEach, describe, expect, it, vi } from "vitest";
import { readWorkspaceGitProject, resetGitProjectBindingsForTests, writeWorkspaceGitProject } from "./gitProjectBindings";

const KEY = "korvane.workspaceGitProjects";
const binding = { projectPath: "/p", workspaceRootPath: "/p/korvane", workspaceName: "Shop" };

afterEach(() => {
  localStorage.clear();
  resetGitProjectBindingsForTests();
});

describe("the project binding store", () => {
  it("drops entries whose three members are not all non-empty texts", () => {
    localStorage.setItem(KEY, JSON.stringify({ a: binding, b: { ...binding, workspaceName: "" }, c: { projectPath: "/x" }, d: "nope" }));
    expect(readWorkspaceGitProject("a")).toEqual(binding);
    expect(readWorkspaceGitProject("b")).toBeNull();
    expect(readWorkspaceGitProject("c")).toBeNull();
    writeWorkspaceGitProject("e", binding);
    expect(Object.keys(JSON.parse(localStorage.getItem(KEY)!))).toEqual(["a", "e"]);
  });

  it("writing null removes the entry and keeps the others", () => {
    writeWorkspaceGitProject("a", binding);
    writeWorkspaceGitProject("b", binding);
    writeWorkspaceGitProject("a", null);
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual({ b: binding });
  });

  it("a cleared storage keeps the bindings the page knows, and the next write stores them again", () => {
    writeWorkspaceGitProject("a", binding);
    localStorage.clear();
    expect(readWorkspaceGitProject("a")).toEqual(binding);
    writeWorkspaceGitProject("b", binding);
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual({ a: binding, b: binding });
  });

  it("unreadable JSON or failing storage falls back to the map the page last used", () => {
    writeWorkspaceGitProject("a", binding);
    localStorage.setItem(KEY, "{not json");
    expect(readWorkspaceGitProject("a")).toEqual(binding);

    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    writeWorkspaceGitProject("b", binding);
    expect(readWorkspaceGitProject("b")).toEqual(binding);
    expect(readWorkspaceGitProject("a")).toEqual(binding);
  });
});
