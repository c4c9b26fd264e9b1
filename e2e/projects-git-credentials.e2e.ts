import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it, vi } from "vitest";
import { startDataHost, type DataHost } from "./support/data-host";
import { startGitServer, type GitServer } from "./support/git-server.mjs";
import { startKeyring, type Keyring } from "./support/keyring.mjs";

/*
 * The saved git credentials under a real Secret Service: saved through the
 * host, found by secret-tool, used for a push, and nowhere else on disk or in
 * the host's standard error.
 */

// Distinctive, so a search of the disk cannot mistake anything else for it.
const TOKEN = "ghp_KorvaneE2eToken_7d21c9f04a";
const ENTRY = "korvane.git.httpsAuth";

/** The files under `folder` that hold `text` anywhere. */
function filesHolding(text: string, folder: string): string[] {
  try {
    return execFileSync("grep", ["-r", "-l", "-F", "-a", text, folder], { encoding: "utf8" }).split("\n").filter(Boolean);
  } catch (failure) {
    // grep ends with 1 when nothing matched.
    if ((failure as { status?: number }).status === 1) return [];
    throw failure;
  }
}

let home: string;
let keyring: Keyring;
let host: DataHost;
let server: GitServer;

beforeAll(async () => {
  home = mkdtempSync(join(tmpdir(), "korvane-git-credentials-"));
  keyring = await startKeyring(home);
  process.env.DBUS_SESSION_BUS_ADDRESS = keyring.env.DBUS_SESSION_BUS_ADDRESS;
  host = await startDataHost({ home });
  mkdirSync(join(home, "remotes"));
  execFileSync("git", ["init", "-q", "--bare", "-b", "main", join(home, "remotes/app.git")]);
  server = await startGitServer({ root: join(home, "remotes"), credentials: { username: "octo", password: TOKEN } });
});

afterAll(async () => {
  await server?.close();
  await host?.stop();
  await keyring?.stop();
  rmSync(home, { recursive: true, force: true });
});

it("keeps the token in the credential store only, and a fresh page pushes with it", async () => {
  const saving = await import("../ui/projects/git");
  await saving.setGitAuthCredentials({ username: "octo", password: TOKEN, origin: server.origin });
  const found = execFileSync("secret-tool", ["lookup", "key", ENTRY], { env: keyring.env, encoding: "utf8" });
  expect(JSON.parse(found)).toEqual({ username: "octo", password: TOKEN, origin: server.origin });

  // A page loaded again has nothing in memory and reads the store.
  vi.resetModules();
  const git = await import("../ui/projects/git");
  expect(await git.getGitAuthCredentials()).toEqual({ username: "octo", password: TOKEN, origin: server.origin });
  const dir = join(home, "project");
  mkdirSync(dir);
  const operations = git.getGitOperations();
  await operations.init(dir);
  writeFileSync(join(dir, "a.txt"), "a\n");
  await operations.stage(dir, ["a.txt"]);
  await operations.commit(dir, "First");
  await operations.addRemote(dir, "origin", `${server.origin}/app.git`);
  await operations.push(dir);
  expect(execFileSync("git", ["-C", join(home, "remotes/app.git"), "log", "--format=%s", "main"], { encoding: "utf8" }).trim()).toBe("First");

  // The keyring's own file is encrypted; nothing under HOME or the XDG folders, korvane.db included, holds the token.
  expect(filesHolding(TOKEN, home)).toEqual([]);
  expect(host.errorOutput()).not.toContain(TOKEN);

  await git.setGitAuthCredentials(null);
  expect(() => execFileSync("secret-tool", ["lookup", "key", ENTRY], { env: keyring.env, stdio: "ignore" })).toThrow();
});
