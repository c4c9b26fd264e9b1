// @vitest-environment node
import { describe, expect, it } from "vitest";
import { pickPrimaryRemote, shortRemoteUrl } from "./remotes";

describe("shortRemoteUrl", () => {
  it.each([
    ["git@github.example:team/api.git", "github.example/team/api"],
    ["GIT@host.example:team/api.GIT", "host.example/team/api"],
    ["https://git.example:8443/team/api.git", "git.example:8443/team/api"],
    ["https://git.example/", "git.example"],
    ["  https://git.example/team/api  ", "git.example/team/api"],
    ["/srv/repos/api.git", "/srv/repos/api"],
    ["   ", ""],
  ])("shortens %j to %j", (url, short) => {
    expect(shortRemoteUrl(url)).toBe(short);
  });
});

describe("pickPrimaryRemote", () => {
  it("prefers origin over an earlier remote, else takes the first, else none", () => {
    const upstream = { name: "upstream", url: "u" };
    const origin = { name: "origin", url: "o" };
    expect(pickPrimaryRemote([upstream, origin])).toBe(origin);
    expect(pickPrimaryRemote([upstream])).toBe(upstream);
    expect(pickPrimaryRemote([])).toBeNull();
    expect(pickPrimaryRemote(undefined)).toBeNull();
  });
});
