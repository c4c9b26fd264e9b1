// Pieces the page benchmarks share: a scratch `korvane --serve` host, its
// database through the sqlite3 shell, and medians.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

/** `korvane --serve` in a fresh HOME with its XDG folders, once it has printed {"url","token"}. */
export async function startHost(binary) {
  const home = mkdtempSync(join(tmpdir(), "korvane-bench-"));
  const xdg = (name) => {
    const folder = join(home, name);
    mkdirSync(folder, { recursive: true, mode: 0o700 });
    return folder;
  };
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: xdg(".config"),
    XDG_DATA_HOME: xdg(".local/share"),
    XDG_CACHE_HOME: xdg(".cache"),
    XDG_STATE_HOME: xdg(".local/state"),
    XDG_RUNTIME_DIR: xdg("runtime"),
  };
  const child = spawn(binary, ["--serve"], { env, stdio: ["ignore", "pipe", "inherit"] });
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      const ended = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      await ended;
    }
    rmSync(home, { recursive: true, force: true });
  };
  try {
    const line = await new Promise((resolve, reject) => {
      const lines = createInterface({ input: child.stdout });
      lines.once("line", (text) => {
        lines.close();
        resolve(text);
      });
      child.once("error", reject);
      child.once("exit", (code) => reject(new Error(`korvane --serve ended first (code ${code})`)));
    });
    const { url, token } = JSON.parse(line);
    return { url, token, home, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** Runs SQL on the host's korvane.db with the sqlite3 shell and answers its output. */
export function sqlite(host, sql) {
  return execFileSync("sqlite3", [join(host.home, ".config", "com.korvane.app", "korvane.db")], { input: sql, encoding: "utf8" });
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
