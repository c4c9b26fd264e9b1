// @vitest-environment node
import { describe, expect, it } from "vitest";
import { formatGitError } from "./formatGitError";

const FOLDER = "Folder access denied by the app. Pick a folder under your Home directory and ensure Korvane can write there (including .git / .gitignore). Details: ";
const AUTH = "Authentication failed. Open Sync → set a GitHub Personal Access Token (PAT) as the password (username can be your GitHub username or `git`).";
const NOT_REPO = "Not a Git repository. Initialize Git first.";
const NO_COMMITS = "This branch has no commits yet. Stage files and make your first commit.";
const DIRTY = "You have local changes that would be overwritten. Commit or discard them first.";
const REJECTED = "Push rejected (non-fast-forward). Pull remote changes first.";
const CONFLICT = "Merge conflict. Resolve conflicts and try again.";
const DENIED = "Access denied by the remote. Check repository permissions and your PAT scopes (repo).";

describe("formatGitError", () => {
  it.each([
    ["a path outside the scopes", "forbidden path: /etc/x", FOLDER + "forbidden path: /etc/x"],
    ["403 with plugin is the app's refusal, not the remote's", "403 from plugin:fs", FOLDER + "403 from plugin:fs"],
    ["the library's 401", new Error("HTTP Error: 401 Unauthorized"), AUTH],
    ["a missing repository", new Error("Could not find HEAD."), NOT_REPO],
    ["ENOENT then .git on one line", "ENOENT: /p/.git/config", NOT_REPO],
    ["no commits", "Resolved to commit object of type undefined", NO_COMMITS],
    ["checkout over local changes", "checkout would fail: local changes in a.txt", DIRTY],
    ["a push refused as not fast-forward", new Error("Push rejected because it was not a simple fast-forward."), REJECTED],
    ["a merge that stops on conflicting files", new Error("Automatic merge failed with one or more merge conflicts"), CONFLICT],
    ["the transport's rejection, once", "Git HTTP request failed: connection refused", "Network error talking to remote: Git HTTP request failed: connection refused"],
    ["the remote's 403", "HTTP Error: 403 Forbidden", DENIED],
    ["the library's cancellation passes unchanged", new Error("The operation was canceled."), "The operation was canceled."],
    ["an empty text", "", "Git operation failed"],
    ["a value that is not an error", { code: 7 }, '{"code":7}'],
  ])("%s", (_, failure, expected) => {
    expect(formatGitError(failure)).toBe(expected);
  });

  it("puts the reach notice before the network row for Failed to fetch", () => {
    expect(formatGitError("TypeError: Failed to fetch")).toMatch(/^Could not reach the remote from the UI webview\. .*, then retry Fetch\. For private repos, set a GitHub PAT under Sync → GitHub credentials\.$/);
    expect(formatGitError(" Load failed ")).toBe(formatGitError("TypeError:  Load failed"));
  });

  it("never shows a user name or password from an address", () => {
    expect(formatGitError("Git HTTP request failed: https://me:s3cret@host.example/a.git refused")).toBe(
      "Network error talking to remote: Git HTTP request failed: https://***@host.example/a.git refused",
    );
  });
});
