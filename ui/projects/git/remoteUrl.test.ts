// @vitest-environment node
import { describe, expect, it } from "vitest";
import { credentialOrigin, mayCarryCredentials, normalizeRemoteUrl, redactUserinfo, stripRemoteUserinfo } from "./remoteUrl";

describe("normalizeRemoteUrl", () => {
  it.each([
    ["a blank text gives the empty text", "   ", ""],
    ["the scp-like form becomes HTTPS with .git", "git@github.com:owner/repo", "https://github.com/owner/repo.git"],
    ["a path already ending in .git is not extended", " GIT@host.example:team/app.git ", "https://host.example/team/app.git"],
    ["the ssh scheme with the git user loses both", "ssh://git@host.example:2222/team/app.git", "https://host.example:2222/team/app.git"],
    ["the ssh scheme without a user keeps the host", "SSH://host.example/app", "https://host.example/app"],
    ["a bare host with a dot and a path gains the scheme only", "gitlab.example.org/group/app", "https://gitlab.example.org/group/app"],
    ["an HTTPS address with a trailing slash stays as typed", "https://host.example/app/", "https://host.example/app/"],
    ["a host without a dot followed by a path passes through", "intranet/app", "intranet/app"],
    ["plain HTTP stays plain HTTP", "http://127.0.0.1:9000/repo.git", "http://127.0.0.1:9000/repo.git"],
  ])("%s", (_, input, expected) => {
    expect(normalizeRemoteUrl(input)).toBe(expected);
  });
});

describe("userinfo in remote addresses", () => {
  it("is split off an address, decoded, and the rest kept as typed", () => {
    expect(stripRemoteUserinfo("https://octo%40cat:p%3Ass@host.example/Team/App.git")).toEqual({
      url: "https://host.example/Team/App.git",
      credentials: { username: "octo@cat", password: "p:ss" },
    });
    expect(stripRemoteUserinfo("https://host.example/app.git")).toEqual({ url: "https://host.example/app.git", credentials: null });
    expect(stripRemoteUserinfo("not a url")).toEqual({ url: "not a url", credentials: null });
  });

  it("is replaced by *** in any text, a password holding @ included", () => {
    expect(redactUserinfo("fetch https://me:tok@en@host.example/a.git and http://x@127.0.0.1:1/b failed")).toBe(
      "fetch https://***@host.example/a.git and http://***@127.0.0.1:1/b failed",
    );
    expect(redactUserinfo("mail me@host.example")).toBe("mail me@host.example");
  });
});

describe("where saved credentials may go", () => {
  it.each([
    ["https://host.example/a.git", true],
    ["http://127.0.0.1:8080/a.git", true],
    ["http://localhost:8080/a.git", true],
    ["http://[::1]:8080/a.git", true],
    ["http://host.example/a.git", false],
    ["http://127.0.0.1.host.example/a.git", false],
    ["ftp://host.example/a.git", false],
  ])("%s: %s", (url, allowed) => {
    expect(mayCarryCredentials(url)).toBe(allowed);
  });

  it("names an origin by scheme, host and a port other than the default", () => {
    expect(credentialOrigin("https://Host.Example:443/a.git")).toBe("https://host.example");
    expect(credentialOrigin("http://127.0.0.1:8080/a.git")).toBe("http://127.0.0.1:8080");
    expect(credentialOrigin("git@host.example:a.git")).toBeNull();
  });
});
