// A Secret Service of the test's own: a private session bus that activates
// nothing, and gnome-keyring-daemon on it with HOME and the XDG folders in the
// given home, so the caller's own keyring is never touched.
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const BUS_CONFIG = fileURLToPath(new URL("../../tests/fixtures/credentials_session_bus.conf", import.meta.url));
// gnome-keyring creates an encrypted login keyring unattended only with a password.
const KEYRING_PASSWORD = "korvane-e2e-keyring-password";

function firstLine(child) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => {
      lines.close();
      resolve(line.trim());
    });
    child.once("exit", (code) => reject(new Error(`dbus-daemon ended (${code}) before giving its address`)));
  });
}

function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", () => resolve());
    child.kill("SIGTERM");
  });
}

/** Starts the bus and the keyring for `home`; gives the environment that reaches them and `stop`. */
export async function startKeyring(home) {
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_STATE_HOME: join(home, ".local/state"),
    XDG_RUNTIME_DIR: join(home, "runtime"),
  };
  for (const name of ["XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"]) mkdirSync(env[name], { recursive: true, mode: 0o700 });
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const bus = spawn("dbus-daemon", [`--config-file=${BUS_CONFIG}`, "--nofork", "--print-address=1"], { env, stdio: ["ignore", "pipe", "ignore"] });
  env.DBUS_SESSION_BUS_ADDRESS = await firstLine(bus);
  const keyring = spawn("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], { env, stdio: ["pipe", "ignore", "ignore"] });
  keyring.stdin.end(KEYRING_PASSWORD);
  // Ready once the default collection answers on the bus.
  for (;;) {
    const answer = (() => {
      try {
        return execFileSync("dbus-send", ["--session", "--print-reply", "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.ReadAlias", "string:default"], {
          env,
          encoding: "utf8",
          stdio: ["ignore", "pipe", "ignore"],
        });
      } catch {
        return "";
      }
    })();
    if (answer.includes("/collection/")) break;
    if (keyring.exitCode !== null) throw new Error("gnome-keyring-daemon ended before its collection appeared");
    await new Promise((resolve) => setImmediate(resolve));
  }
  return { env, stop: async () => Promise.all([stop(keyring), stop(bus)]).then(() => undefined) };
}
