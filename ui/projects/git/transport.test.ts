import { Buffer } from "buffer";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../foundation/host/testing";

type Call = { cmd: string; args: Record<string, unknown> };

// The HTTP client and the credentials are loaded alone, not through the
// folder's index, which brings the whole git tab with it.
const loadGit = async () => ({ ...(await import("./httpClient")), ...(await import("./credentials")) });

/** Loads the git HTTP client and credentials over a fake host that answers each command with `answer`. */
async function loadWithHost(answer: (cmd: string, args: Record<string, unknown>) => unknown) {
  const calls: Call[] = [];
  vi.resetModules();
  installFakeBridge({
    invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      return answer(cmd, args);
    },
  });
  return { git: await loadGit(), calls };
}

afterEach(() => removeFakeBridge());

const response = (body: string) => ({ url: "https://h.example/r.git/info/refs", method: "GET", status_code: 200, status_message: "OK", headers: { "content-type": "x" }, body_base64: body });

async function readAll(body: AsyncIterableIterator<Uint8Array>): Promise<Uint8Array[]> {
  const chunks: Uint8Array[] = [];
  for await (const chunk of body) chunks.push(chunk);
  return chunks;
}

describe("one exchange through git_http_request", () => {
  async function* chunks(...parts: string[]) {
    for (const part of parts) yield new TextEncoder().encode(part);
  }

  it.each([
    ["no body at all", undefined, null],
    ["an empty byte array", new Uint8Array(0), ""],
    ["an empty chunk sequence", chunks(), ""],
    ["chunks, joined in order", chunks("00", "32want ", "done"), Buffer.from("0032want done").toString("base64")],
  ])("sends %s as %j", async (_, body, expected) => {
    const { git, calls } = await loadWithHost(() => response(""));
    await git.hostGitHttp.request({ url: "https://h.example/r.git/git-upload-pack", method: "POST", headers: { a: "b" }, ...(body === undefined ? {} : { body }) });
    expect(calls).toEqual([
      {
        cmd: "git_http_request",
        args: { payload: { url: "https://h.example/r.git/git-upload-pack", method: "POST", headers: { a: "b" }, body_base64: expected, timeout_ms: 180000 } },
      },
    ]);
  });

  it("asks with GET and no headers when the library gives none, and hands the answer back as received", async () => {
    const { git, calls } = await loadWithHost(() => response(Buffer.from("# service").toString("base64")));
    const answer = await git.hostGitHttp.request({ url: "https://h.example/r.git/info/refs" });
    expect(calls[0]!.args.payload).toMatchObject({ method: "GET", headers: {}, body_base64: null });
    expect({ ...answer, body: undefined }).toEqual({ url: "https://h.example/r.git/info/refs", method: "GET", statusCode: 200, statusMessage: "OK", headers: { "content-type": "x" }, body: undefined });
    expect((await readAll(answer.body)).map((chunk) => new TextDecoder().decode(chunk))).toEqual(["# service"]);
    expect(await answer.body.next()).toEqual({ done: true, value: undefined });
  });

  it("gives an empty body as one empty chunk, then the end", async () => {
    const { git } = await loadWithHost(() => response(""));
    const answer = await git.hostGitHttp.request({ url: "https://h.example/x" });
    expect((await readAll(answer.body)).map((chunk) => chunk.byteLength)).toEqual([0]);
  });

  it("decodes a long answer, a pack, from the text the host wrote, and refuses one of another shape", async () => {
    // Past the length that is read off the page's thread.
    const pack = Uint8Array.from({ length: 300_000 }, (_, i) => (i * 131) % 256);
    const text = JSON.stringify(response(Buffer.from(pack).toString("base64")));
    let answer: string = text;
    vi.resetModules();
    installFakeBridge({
      invoke: async () => Promise.reject("not used"),
      invokeText: async (cmd: string) => (cmd === "git_http_request" ? answer : "null"),
    });
    const git = await loadGit();
    const exchange = await git.hostGitHttp.request({ url: "https://h.example/r.git/git-upload-pack", method: "POST" });
    expect({ ...exchange, body: undefined }).toEqual({ url: "https://h.example/r.git/info/refs", method: "GET", statusCode: 200, statusMessage: "OK", headers: { "content-type": "x" }, body: undefined });
    const chunks = await readAll(exchange.body);
    expect(chunks).toHaveLength(1);
    expect(Buffer.from(chunks[0]!).equals(Buffer.from(pack))).toBe(true);

    answer = JSON.stringify({ ...response(""), body_base64: 5, padding: "x".repeat(300_000) });
    await expect(git.hostGitHttp.request({ url: "https://h.example/x" })).rejects.toThrow(/^The host answered git_http_request with a reply of unknown shape$/);
  });

  it("lets the host's rejection fail the exchange", async () => {
    const { git } = await loadWithHost(() => Promise.reject("Git HTTP request failed: couldn't connect"));
    await expect(git.hostGitHttp.request({ url: "https://h.example/x" })).rejects.toThrow(/^Git HTTP request failed: couldn't connect$/);
  });
});

describe("saved credentials", () => {
  it("saves a blank user name as git, keeps them in memory, and reads the store again after a clear", async () => {
    let stored: Record<string, unknown> | null = null;
    const { git, calls } = await loadWithHost((cmd, args) => {
      if (cmd === "plugin:credentials|set") stored = args;
      if (cmd === "plugin:credentials|delete") stored = null;
      return cmd === "plugin:credentials|get" ? stored : null;
    });
    await git.setGitAuthCredentials({ username: "  ", password: "tok", origin: "https://h.example" });
    expect(stored).toEqual({ username: "git", password: "tok", origin: "https://h.example" });
    expect(await git.getGitAuthCredentials()).toEqual({ username: "git", password: "tok", origin: "https://h.example" });
    expect(calls.filter((call) => call.cmd === "plugin:credentials|get")).toHaveLength(0);
    await git.setGitAuthCredentials(null);
    expect(await git.getGitAuthCredentials()).toBeNull();
    expect(await git.getGitAuthCredentials()).toBeNull();
    expect(calls.filter((call) => call.cmd === "plugin:credentials|get")).toHaveLength(2);
  });

  it("treats an entry with an empty secret or an unreadable store as none, and ignores a refused write", async () => {
    const { git } = await loadWithHost((cmd) => {
      if (cmd === "plugin:credentials|set") return Promise.reject("credential store: locked");
      return { username: "u", password: "" };
    });
    expect(await git.getGitAuthCredentials()).toBeNull();
    await git.setGitAuthCredentials({ username: "u", password: "p", origin: "https://h.example" });
    expect(await git.getGitAuthCredentials()).toEqual({ username: "u", password: "p", origin: "https://h.example" });
  });

  it("offers them only to their own origin over HTTPS or loopback HTTP, and gives up after a refusal", async () => {
    const { git } = await loadWithHost(() => ({ username: "octo", password: "tok", origin: "http://127.0.0.1:9000" }));
    const onAuth = git.createOnAuth();
    expect(await onAuth("http://127.0.0.1:9000/repo.git")).toEqual({ username: "octo", password: "tok" });
    expect(await onAuth("http://127.0.0.1:9001/repo.git")).toBeUndefined();
    expect(await onAuth("http://localhost:9000/repo.git")).toBeUndefined();
    expect(await git.createOnAuthFailure()("http://127.0.0.1:9000/repo.git")).toEqual({ cancel: true });

    const { git: again } = await loadWithHost(() => ({ username: "octo", password: "tok", origin: "http://h.example" }));
    expect(await again.createOnAuth()("http://h.example/repo.git")).toBeUndefined();
    const { git: unnamed } = await loadWithHost(() => ({ username: "octo", password: "tok" }));
    expect(await unnamed.createOnAuth()("https://h.example/repo.git")).toBeUndefined();
  });
});
