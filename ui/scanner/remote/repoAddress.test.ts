// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ENTER_REPOSITORY_URL, GitHubUrlError, OTHER_HOST, OWNER_AND_REPOSITORY_NEEDED, UNSAFE_NAME, formatRepoLabel, parseGitHubUrl } from "./repoAddress";
import { createMemoryScanFs, memoryScanFsFromFiles } from "./memoryScanFs";

describe("repository addresses", () => {
  it.each([
    ["owner/repo", { owner: "owner", repo: "repo" }],
    ["  owner/repo.git  ", { owner: "owner", repo: "repo" }],
    ["git@github.com:owner/repo.git", { owner: "owner", repo: "repo" }],
    ["GIT@GitHub.com:owner/repo", { owner: "owner", repo: "repo" }],
    ["ssh://git@github.com/owner/repo.git/", { owner: "owner", repo: "repo" }],
    ["ssh://git@github.com/owner/repo", { owner: "owner", repo: "repo" }],
    ["https://github.com/owner/repo", { owner: "owner", repo: "repo" }],
    ["github.com/owner/repo.GIT", { owner: "owner", repo: "repo" }],
    ["http://WWW.GitHub.com/owner/repo?tab=readme#top", { owner: "owner", repo: "repo" }],
    ["https://github.com/o/r/tree/main/src/api", { owner: "o", repo: "r", ref: "main", subpath: "src/api" }],
    ["https://github.com/o/r/blob/dev/src/app.ts", { owner: "o", repo: "r", ref: "dev", subpath: "src/app.ts" }],
    // A branch name with "/" cannot be told from a folder: its first part is the ref.
    ["https://github.com/o/r/tree/feature/login/api", { owner: "o", repo: "r", ref: "feature", subpath: "login/api" }],
    ["https://github.com/o/r/tree/v%201/a%20b", { owner: "o", repo: "r", ref: "v 1", subpath: "a b" }],
    ["https://github.com/o/r/tree/main", { owner: "o", repo: "r", ref: "main" }],
    ["https://github.com/o/r/issues/4", { owner: "o", repo: "r" }],
  ])("%s names %j", (address, expected) => {
    expect(parseGitHubUrl(address)).toEqual({ host: "github.com", ...expected });
  });

  it.each([
    ["", ENTER_REPOSITORY_URL],
    ["   ", ENTER_REPOSITORY_URL],
    ["https://gitlab.com/owner/repo", OTHER_HOST],
    ["https://github.com/owner", OWNER_AND_REPOSITORY_NEEDED],
    // "http" in the text makes it a web address, whose host is the owner's name.
    ["httpie/cli", OTHER_HOST],
    ["https://exa mple.com/o/r", "Invalid GitHub URL. Example: https://github.com/owner/repo"],
    // Names go into request paths as they are, so dot segments and escapes are refused.
    ["https://github.com/../repo", OWNER_AND_REPOSITORY_NEEDED],
    ["https://github.com/%2e%2e/repo", OWNER_AND_REPOSITORY_NEEDED],
    ["https://github.com/owner/..git", UNSAFE_NAME],
    ["https://github.com/own%20er/repo", UNSAFE_NAME],
    ["https://github.com/owner/.git", UNSAFE_NAME],
    ["./..", UNSAFE_NAME],
  ])("%j is refused with %s", (address, message) => {
    let thrown: unknown;
    try {
      parseGitHubUrl(address);
    } catch (error) {
      thrown = error;
    }
    expect(thrown).toBeInstanceOf(GitHubUrlError);
    expect(thrown).toMatchObject({ name: "GitHubUrlError", code: "InvalidGitHubUrl", message });
  });

  it("passes the URI decoder's own failure on for a broken escape in the ref", () => {
    expect(() => parseGitHubUrl("https://github.com/o/r/tree/%E0%A4%A")).toThrow(URIError);
  });

  it.each([
    [{ ref: "main", subpath: "api" }, "o/r@main/api"],
    [{ ref: "main" }, "o/r@main"],
    [{ subpath: "api" }, "o/r"],
    [{}, "o/r"],
  ])("labels %j as %s", (parts, label) => {
    expect(formatRepoLabel({ host: "github.com", owner: "o", repo: "r", ...parts })).toBe(label);
  });
});

describe("the in-memory file access", () => {
  it("names one file by its relative, rooted or full path, and lists folders in the order their files came", async () => {
    const fs = createMemoryScanFs({ "src/a.ts": "a", "/package.json": "{}", "\\src\\lib\\b.ts": "b" });
    for (const path of ["src/a.ts", "/src/a.ts", "/repo/src/a.ts", "/repo//src/a.ts/"]) expect(await fs.readFile(path)).toBe("a");
    expect(await fs.readDir("/repo")).toEqual([
      { name: "src", isDirectory: true },
      { name: "package.json", isDirectory: false },
    ]);
    expect(await fs.readDir("/")).toEqual(await fs.readDir("/repo/"));
    expect(await fs.readDir("src")).toEqual([
      { name: "a.ts", isDirectory: false },
      { name: "lib", isDirectory: true },
    ]);
    expect(await fs.readDir("/repo/src/a.ts")).toEqual([]);
    await expect(fs.readDir("/repo/nowhere")).rejects.toThrow("ENOENT: /repo/nowhere");
    await expect(fs.readFile("src")).rejects.toThrow("ENOENT: /repo/src");
    expect(await Promise.all(["src", "/repo", "/", "src/lib/b.ts", "sr", "src/a"].map((path) => fs.exists(path)))).toEqual([true, true, true, true, false, false]);
  });

  it("joins, names and relates paths below the root", async () => {
    const fs = createMemoryScanFs();
    expect(await fs.join("/repo", "package.json")).toBe("/repo/package.json");
    expect(await fs.join("src", "", "app.ts")).toBe("/repo/src/app.ts");
    expect(await fs.join("/repo/", "/src//", "app.ts")).toBe("/repo/src/app.ts");
    expect(await fs.basename("/repo/src/app.ts/")).toBe("app.ts");
    expect(fs.relative("/repo", "/repo/src/app.ts")).toBe("src/app.ts");
    expect(fs.relative("/repo/src/a", "/repo/lib/b.ts")).toBe("../../lib/b.ts");
    expect(fs.relative("/repo/src", "src")).toBe("");
  });

  it("stores downloaded files below /repo, a later copy of a path replacing the earlier one", async () => {
    const fs = memoryScanFsFromFiles([
      { path: "/src/app.ts", content: "old" },
      { path: "src/app.ts", content: "new" },
    ]);
    expect(fs.root).toBe("/repo");
    expect(await fs.readFile("/repo/src/app.ts")).toBe("new");
    expect(await fs.readDir("/repo/src")).toEqual([{ name: "app.ts", isDirectory: false }]);
  });
});
