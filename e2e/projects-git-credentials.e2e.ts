import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it, vi } from "vitest";
import { launchBrowser } from "./support/browser.mjs";
import { startDataHost, type DataHost } from "./support/data-host";
import { startGitServer, type GitServer } from "./support/git-server.mjs";
import { cli, openGitProject, repository } from "./support/git-views";
import { startKeyring, type Keyring } from "./support/keyring.mjs";
import { openBootedPage } from "./support/page.mjs";

/*
 * The saved git credentials under a real Secret Service: saved through the
 * host, found by secret-tool, used for a push, and nowhere else on disk or in
 * the host's standard error; saved from the page in chromium, it is nowhere
 * in the browser's storage either.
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

it("saved from the Sync page in the browser, the token is in the credential store and in none of the page's storage", async () => {
  const dir = repository(join(home, "browser project"), { "a.txt": "a\n" });
  cli(dir, ["remote", "add", "origin", `${server.origin}/app.git`]);
  const browser = await launchBrowser();
  try {
    const page = await openBootedPage(browser.context, host);
    await openGitProject(page, host, dir);
    await page.locator("[data-git-side]").getByRole("button", { name: /^Sync/ }).click();
    const box = page.locator("[data-git-credentials]");
    await box.getByRole("button", { name: /GitHub credentials \(PAT\)/ }).click();
    await box.getByPlaceholder("Username").fill("octo");
    await box.getByPlaceholder("Personal Access Token").fill(TOKEN);
    await box.getByRole("button", { name: "Save", exact: true }).click();
    await box.getByText("Saved for octo").waitFor();
    const found = execFileSync("secret-tool", ["lookup", "key", ENTRY], { env: keyring.env, encoding: "utf8" });
    expect(JSON.parse(found)).toEqual({ username: "octo", password: TOKEN, origin: server.origin });

    // Local storage and IndexedDB of every origin the browser holds, and the page's session storage.
    const stored = await browser.context.storageState({ indexedDB: true });
    const pageOrigin = new URL(host.url).origin;
    // The page keeps the project it opened there, so this is the storage it really uses.
    expect(JSON.stringify(stored.origins.find((entry) => entry.origin === pageOrigin)?.localStorage ?? [])).toContain(JSON.stringify(dir).slice(1, -1));
    expect(JSON.stringify(stored)).not.toContain(TOKEN);
    expect(await page.evaluate(() => JSON.stringify(Object.entries(sessionStorage)))).not.toContain(TOKEN);
  } finally {
    await browser.close();
    execFileSync("secret-tool", ["clear", "key", ENTRY], { env: keyring.env });
  }
  expect(filesHolding(TOKEN, home)).toEqual([]);
  expect(host.errorOutput()).not.toContain(TOKEN);
});
