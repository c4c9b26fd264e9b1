// `build/korvane --serve` in a scratch HOME, for the browser tests and the
// benchmarks alike. Plain JavaScript (typed by host.d.mts), so bench scripts
// run by node import it as it is.
import { spawn } from "node:child_process";
import { closeSync, mkdtempSync, mkdirSync, openSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { sqliteRows } from "./database.mjs";

// KORVANE_BINARY picks another build of the program (say, build-debug/korvane).
export const KORVANE_BINARY = process.env.KORVANE_BINARY || fileURLToPath(new URL("../../build/korvane", import.meta.url));

const XDG_FOLDERS = {
  XDG_CONFIG_HOME: ".config",
  XDG_DATA_HOME: ".local/share",
  XDG_CACHE_HOME: ".cache",
  XDG_STATE_HOME: ".local/state",
  XDG_RUNTIME_DIR: "runtime",
};

/**
 * Starts `korvane --serve` with HOME and the XDG folders below `home` (a fresh
 * temporary folder unless given; a given one is kept on stop) and waits for
 * its first line, {"url","token"}. `binary` runs another build than KORVANE_BINARY.
 * With `errorToFile` its standard error goes to a file in the home folder
 * rather than through a pipe this process reads as lines arrive.
 */
export async function startServeHost({ home, binary = KORVANE_BINARY, errorToFile = false } = {}) {
  const ownHome = home === undefined;
  const folder = ownHome ? mkdtempSync(join(tmpdir(), "korvane-serve-")) : home;
  const env = { ...process.env, HOME: folder };
  for (const [name, path] of Object.entries(XDG_FOLDERS)) {
    env[name] = join(folder, path);
    mkdirSync(env[name], { recursive: true, mode: 0o700 });
  }
  const errorFile = errorToFile ? join(folder, "korvane-serve-stderr.txt") : null;
  const errorSink = errorFile ? openSync(errorFile, "w") : "pipe";
  const child = spawn(binary, ["--serve"], { env, stdio: ["ignore", "pipe", errorSink] });
  if (errorFile) closeSync(errorSink);

  // Kept for the error when the host fails to start; always read, so a full pipe never blocks the host.
  let stderr = "";
  child.stderr?.setEncoding("utf8");
  child.stderr?.on("data", (chunk) => {
    stderr += chunk;
  });
  const errorOutput = () => (errorFile ? readIfThere(errorFile) : stderr);

  const stop = () =>
    stopChild(child).finally(() => {
      if (ownHome) rmSync(folder, { recursive: true, force: true });
    });

  try {
    const line = await firstLine(child, errorOutput);
    const announced = JSON.parse(line);
    if (typeof announced.url !== "string" || typeof announced.token !== "string") {
      throw new Error(`korvane --serve announced no url and token: ${line}`);
    }
    const { url, token } = announced;
    const configDir = join(folder, ".config", "com.korvane.app");
    return {
      url,
      token,
      pid: child.pid,
      home: folder,
      configDir,
      databaseFile: join(configDir, "korvane.db"),
      pageUrl: (query = "") => `${url}?token=${token}${query}`,
      sqlite: (sql, file = "korvane.db") => sqliteRows(join(configDir, file), sql),
      queueDialogAnswers: (answers) => queueDialogAnswers(url, token, answers),
      errorOutput,
      stop,
      kill: () => killChild(child),
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

async function queueDialogAnswers(url, token, answers) {
  const response = await fetch(new URL("/ipc/test/dialog", url), {
    method: "POST",
    headers: { "content-type": "application/json", "x-korvane-token": token },
    body: JSON.stringify({ answers }),
  });
  if (response.status !== 200) throw new Error(`korvane --serve refused the dialog answers ${JSON.stringify(answers)}: ${response.status}`);
}

function firstLine(child, stderr) {
  return new Promise((resolveLine, reject) => {
    const lines = createInterface({ input: child.stdout });
    const timer = setTimeout(() => fail(new Error("korvane --serve printed no line within 20 s")), 20_000);
    const fail = (error) => {
      clearTimeout(timer);
      lines.close();
      const output = stderr().trim();
      reject(output ? new Error(`${error.message}\nits standard error:\n${output}`) : error);
    };
    lines.once("line", (line) => {
      clearTimeout(timer);
      lines.close();
      resolveLine(line);
    });
    child.once("error", (error) => fail(new Error(`could not start ${child.spawnfile}: ${error.message}`)));
    child.once("exit", (code, signal) => fail(new Error(`korvane --serve ended before announcing itself (code ${code}, signal ${signal})`)));
  });
}

function readIfThere(file) {
  try {
    return readFileSync(file, "utf8");
  } catch {
    return "";
  }
}

const hasEnded = (child) => child.exitCode !== null || child.signalCode !== null;

function stopChild(child) {
  if (hasEnded(child)) return Promise.resolve();
  return new Promise((resolveStop) => {
    const force = setTimeout(() => child.kill("SIGKILL"), 5_000);
    child.once("exit", () => {
      clearTimeout(force);
      resolveStop();
    });
    child.kill("SIGTERM");
  });
}

function killChild(child) {
  if (hasEnded(child)) return Promise.resolve();
  return new Promise((resolveKill) => {
    child.once("exit", () => resolveKill());
    child.kill("SIGKILL");
  });
}
