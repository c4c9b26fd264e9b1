#!/usr/bin/env python3
"""The start and teardown the desktop tests share: a scratch HOME with XDG
folders, a private Xvfb display and session bus, build/korvane started on
them with its standard error in a log, and everything stopped afterwards
whatever the test did.

    with tempfile.TemporaryDirectory() as root:
        env = temporary_environment(root)
        with desktop_session(binary, env, root) as session:
            ... session.process, session.env, session.display, session.log_path
"""

import contextlib
import http.server
import os
import subprocess
import sys
import threading
import time
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_under_xvfb import start_session_bus, start_xvfb, stop, wait_unmounted  # noqa: E402


def fail(message, log_path=None):
    print("FAIL: " + message, file=sys.stderr)
    if log_path and os.path.exists(log_path):
        with open(log_path, errors="replace") as log:
            print("--- korvane stderr ---\n" + log.read(), file=sys.stderr)
    sys.exit(1)


def temporary_environment(root):
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    folders = {
        "HOME": "home",
        "XDG_CONFIG_HOME": "home/.config",
        "XDG_DATA_HOME": "home/.local/share",
        "XDG_CACHE_HOME": "home/.cache",
        "XDG_STATE_HOME": "home/.local/state",
        "XDG_RUNTIME_DIR": "runtime",
    }
    for name, sub in folders.items():
        path = os.path.join(root, sub)
        os.makedirs(path, exist_ok=True)
        env[name] = path
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    env["TMPDIR"] = root
    return env


def descendants(pid):
    """Every process started under pid, its children's children too."""
    found = []
    pending = [pid]
    while pending:
        current = pending.pop()
        try:
            for task in os.listdir(f"/proc/{current}/task"):
                with open(f"/proc/{current}/task/{task}/children") as children:
                    for child in children.read().split():
                        found.append(int(child))
                        pending.append(int(child))
        except (FileNotFoundError, ProcessLookupError):
            pass
    return found


def wait_for(predicate, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def read(path):
    with open(path, errors="replace") as file:
        return file.read()


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, check=True, capture_output=True, text=True).stdout.strip()


def window_count(env):
    """How many windows the display has (a menu, a chooser or a question is one more)."""
    return subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True).stdout.count("\n")


def screenshot(env, display, path, width, height):
    """The top left width x height pixels of the display, as an image file."""
    subprocess.run(["import", "-display", display, "-window", "root", "-crop", "%dx%d+0+0" % (width, height), "+repage", path],
                   env=env, check=True, capture_output=True)


def sized_main_window(session, width, height):
    """Waits until the page has dismissed its splash, then puts the main window at 0,0 with the given size."""
    process, env, log_path = session.process, session.env, session.log_path
    if not wait_for(lambda: "startup: splash dismissed" in read(log_path) or process.poll() is not None, 90):
        fail("the page did not dismiss its splash within 90 s", log_path)
    if process.poll() is not None:
        fail("korvane ended early with exit code %d" % process.returncode, log_path)
    window = xdotool(env, "search", "--onlyvisible", "--name", "^Korvane").splitlines()[0]
    xdotool(env, "windowmove", window, "0", "0")
    xdotool(env, "windowsize", window, str(width), str(height))
    if not wait_for(lambda: "Width: %d" % width in subprocess.run(
            ["xwininfo", "-id", window], env=env, capture_output=True, text=True).stdout, 30):
        fail("the window did not take a width of %d px" % width, log_path)
    return window


class Arrivals:
    """The paths of the requests a loopback server got, with when each came."""

    def __init__(self):
        self.lock = threading.Lock()
        self.entries = []
        # The body of the last request to each path.
        self.bodies = {}

    def add(self, path, body=b""):
        with self.lock:
            self.entries.append((time.monotonic(), path))
            self.bodies[path] = body

    def wait_for(self, path, since, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                for at, seen in self.entries:
                    if at >= since and seen == path:
                        return at
            time.sleep(0.002)
        return None


def start_server(arrivals):
    """A server on 127.0.0.1 (a free port) that notes each GET in `arrivals` and answers "ok"."""
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            length = int(self.headers.get("Content-Length") or 0)
            arrivals.add(self.path, self.rfile.read(length) if length else b"")
            body = b"ok"
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


@dataclass
class Session:
    process: subprocess.Popen
    env: dict
    display: str
    log_path: str


@contextlib.contextmanager
def desktop_session(binary, env, root):
    """Starts `binary` on a display of its own with the start-up trace on."""
    server, display = start_xvfb(env)
    bus = None
    process = None
    try:
        bus, address = start_session_bus(env)
        log_path = os.path.join(root, "korvane.log")
        run_env = dict(env, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=address, GTK_A11Y="none",
                       KORVANE_STARTUP_TRACE="1")
        with open(log_path, "w") as log:
            process = subprocess.Popen([binary], env=run_env, stdout=subprocess.DEVNULL, stderr=log)
        yield Session(process, run_env, display, log_path)
    finally:
        if process:
            stop(process)
        if bus:
            stop(bus)
        stop(server)
        wait_unmounted(env["XDG_RUNTIME_DIR"])
