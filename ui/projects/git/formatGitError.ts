import { redactUserinfo } from "./remoteUrl";

// The sentence shown for any failure of a git step. Rows are tried in order
// and the first that matches wins; all tests ignore letter case, and "a, then
// b" means b later on the same line.

const REACH_NOTICE =
  "Could not reach the remote from the UI webview. Korvane now uses a native HTTP client — fully restart the app " +
  "(stop the development run of Korvane and start it again), then retry Fetch. For private repos, set a GitHub PAT under Sync → GitHub credentials.";

const has = (text: string, ...needles: string[]) => needles.some((needle) => text.includes(needle.toLowerCase()));
const then = (first: string, second: string) => new RegExp(`${first}[^\\n]*${second}`, "i");

interface Row {
  matches(lower: string, text: string): boolean;
  result(text: string): string;
}

const ROWS: Row[] = [
  {
    matches: (lower) =>
      has(lower, "forbidden path", "path not allowed", "not allowed by the scope", "scope", "os error 13") ||
      (has(lower, "forbidden", "403") && has(lower, "path", "fs", "filesystem", "plugin")),
    result: (text) =>
      "Folder access denied by the app. Pick a folder under your Home directory and ensure Korvane can write there (including .git / .gitignore). Details: " + text,
  },
  {
    matches: (lower, text) => text.trim().toLowerCase() === "load failed" || has(lower, "failed to fetch") || /TypeError:\s*Load failed/i.test(text),
    result: () => REACH_NOTICE,
  },
  {
    matches: (lower, text) => has(lower, "401", "unauthorized", "authentication failed", "invalid credentials") || /HTTP Error:\s*401/i.test(text),
    result: () =>
      "Authentication failed. Open Sync → set a GitHub Personal Access Token (PAT) as the password (username can be your GitHub username or `git`).",
  },
  {
    matches: (lower, text) => has(lower, "could not find", "not a git repository") || then("ENOENT", "\\.git").test(text),
    result: () => "Not a Git repository. Initialize Git first.",
  },
  {
    matches: (lower) => has(lower, "does not have any commits", "unborn", "no head commit", "resolved to commit object of type undefined"),
    result: () => "This branch has no commits yet. Stage files and make your first commit.",
  },
  {
    matches: (lower, text) => then("checkout", "local changes").test(text) || has(lower, "would be overwritten", "dirty"),
    result: () => "You have local changes that would be overwritten. Commit or discard them first.",
  },
  {
    matches: (lower) => has(lower, "rejected", "non-fast-forward"),
    result: () => "Push rejected (non-fast-forward). Pull remote changes first.",
  },
  {
    matches: (lower) => has(lower, "merge conflict", "conflict"),
    result: () => "Merge conflict. Resolve conflicts and try again.",
  },
  {
    matches: (lower) => has(lower, "failed to fetch", "enotfound", "network", "cors", "git http request failed"),
    result: (text) => "Network error talking to remote: " + text,
  },
  {
    matches: (lower, text) => text.trim().startsWith("403") || has(lower, "forbidden") || /HTTP Error:\s*403/i.test(text),
    result: () => "Access denied by the remote. Check repository permissions and your PAT scopes (repo).",
  },
];

/** The failure's own text: an error's message, a text as it is, anything else as JSON or its string form. */
export function failureText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  if (typeof failure === "object" && failure !== null && typeof (failure as { message?: unknown }).message === "string") {
    return (failure as { message: string }).message;
  }
  try {
    const json = JSON.stringify(failure);
    return json === undefined ? String(failure) : json;
  } catch {
    return String(failure);
  }
}

/** The sentence to show for a failed git step; addresses in it never show a user name or password. */
export function formatGitError(failure: unknown): string {
  const text = redactUserinfo(failureText(failure));
  const lower = text.toLowerCase();
  const row = ROWS.find((candidate) => candidate.matches(lower, text));
  if (row) return row.result(text);
  return text === "" ? "Git operation failed" : text;
}

/** A failure that already carries the sentence the user sees; passes through `formatGitError`'s callers unchanged. */
export class GitOperationError extends Error {
  override name = "GitOperationError";
}

/** The failure as the user sees it, worded once. */
export function toGitOperationError(failure: unknown): GitOperationError {
  return failure instanceof GitOperationError ? failure : new GitOperationError(formatGitError(failure));
}
