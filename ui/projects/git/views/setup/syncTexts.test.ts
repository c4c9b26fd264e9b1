// @vitest-environment node
import { describe, expect, it } from "vitest";
import { remoteToAdd } from "../overview/AddRemoteDialog";
import { formatLastFetched } from "./formatLastFetched";
import { syncStatusLine } from "./GitSyncView";

const NOW = Date.UTC(2026, 5, 1, 12, 0, 0);

describe("the last-fetched text", () => {
  it.each<[string, number, string]>([
    ["59.4 s", 59_400, "less than a minute ago"],
    ["59.5 s rounds up to a minute", 59_500, "1m ago"],
    ["five minutes", 300_000, "5m ago"],
    ["3,599 s", 3_599_000, "59m ago"],
    ["3,600 s", 3_600_000, "1h ago"],
    ["86,399 s", 86_399_000, "23h ago"],
    ["a time slightly in the future", -5_000, "less than a minute ago"],
  ])("%s ago reads %s", (_, elapsed, text) => {
    expect(formatLastFetched(NOW - elapsed, NOW)).toBe(text);
  });

  it("reads Never without a time, and the local date and time from a day on", () => {
    expect(formatLastFetched(null, NOW)).toBe("Never");
    expect(formatLastFetched(NOW - 86_400_000, NOW)).toBe(new Date(NOW - 86_400_000).toLocaleString());
  });
});

describe("the sync view's status line", () => {
  it.each<[number, number, string | null]>([
    [0, 0, null],
    [1, 0, "1 commit ahead of remote"],
    [3, 2, "3 commits ahead of remote"],
    [0, 1, "1 commit behind remote"],
    [0, 4, "4 commits behind remote"],
  ])("ahead %i, behind %i", (ahead, behind, line) => {
    expect(syncStatusLine(ahead, behind)).toBe(line);
  });
});

describe("the remote the dialog adds", () => {
  it.each<[string, string, { username: string; password: string } | null]>([
    ["  git@github.com:me/app  ", "https://github.com/me/app.git", null],
    ["gitlab.com/me/app.git", "https://gitlab.com/me/app.git", null],
    ["https://octo:t%40k@127.0.0.1:8080/app.git", "https://127.0.0.1:8080/app.git", { username: "octo", password: "t@k" }],
    // A user name alone is no secret to keep.
    ["https://octo@example.com/app.git", "https://example.com/app.git", null],
  ])("%s", (typed, url, credentials) => {
    expect(remoteToAdd(typed)).toEqual({ url, credentials });
  });
});
