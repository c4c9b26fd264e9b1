import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

// KORVANE_BINARY picks another build of the program (say, build-debug/korvane).
export const KORVANE_BINARY = process.env.KORVANE_BINARY || fileURLToPath(new URL("../../build/korvane", import.meta.url));

export interface ServeHost {
  url: string;
  token: string;
  /** The temporary home folder the host runs in (its korvane.db lies below it). */
  home: string;
  stop(): Promise<void>;
}

/**
 * Starts `build/korvane --serve` with HOME and the XDG folders in a fresh
 * temporary folder and waits for its first line, {"url","token"}.
 */
export async function startServeHost(): Promise<ServeHost> {
  const home = mkdtempSync(join(tmpdir(), "korvane-e2e-"));
  const xdg = (name: string) => {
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
  const child = spawn(KORVANE_BINARY, ["--serve"], { env, stdio: ["ignore", "pipe", "pipe"] });

  let stderr = "";
  child.stderr!.setEncoding("utf8");
  child.stderr!.on("data", (chunk: string) => {
    stderr += chunk;
  });

  const stop = () => stopChild(child).finally(() => rmSync(home, { recursive: true, force: true }));

  try {
    const line = await firstLine(child, () => stderr);
    const announced = JSON.parse(line) as { url?: unknown; token?: unknown };
    if (typeof announced.url !== "string" || typeof announced.token !== "string") {
      throw new Error(`korvane --serve announced no url and token: ${line}`);
    }
    return { url: announced.url, token: announced.token, home, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

function firstLine(child: ChildProcess, stderr: () => string): Promise<string> {
  return new Promise((resolveLine, reject) => {
    const lines = createInterface({ input: child.stdout! });
    const timer = setTimeout(() => fail(new Error("korvane --serve printed no line within 20 s")), 20_000);
    const fail = (error: Error) => {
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
    child.once("error", (error) => fail(new Error(`could not start ${KORVANE_BINARY}: ${error.message}`)));
    child.once("exit", (code, signal) => fail(new Error(`korvane --serve ended before announcing itself (code ${code}, signal ${signal})`)));
  });
}

function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolveStop) => {
    const force = setTimeout(() => child.kill("SIGKILL"), 5_000);
    child.once("exit", () => {
      clearTimeout(force);
      resolveStop();
    });
    child.kill("SIGTERM");
  });
}
