#!/usr/bin/env python3
"""Starts build/korvane on a private Xvfb display with HOME and XDG folders in
a temporary folder, and checks that the main window appears with a page on
it, that the process stays up, and that SIGTERM ends it with exit code 0.
Without a GPU, the web process draws the page with no GL driver loaded.
Also checks that without any display it fails with exit code 101.

Usage: desktop_smoke.py KORVANE_BINARY [SCREENSHOT_PATH]
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import descendants, desktop_session, fail, read, temporary_environment, wait_for  # noqa: E402


def check_fails_without_display(binary, env, root):
    log_path = os.path.join(root, "no-display.log")
    with open(log_path, "w") as log:
        code = subprocess.run([binary], env=env, stdout=subprocess.DEVNULL, stderr=log, timeout=60).returncode
    if code != 101:
        fail("without a display the exit code is %d, not 101" % code, log_path)
    if "running the application failed: " not in read(log_path):
        fail("without a display stderr does not say that running the application failed", log_path)


def has_gpu():
    return os.path.isdir("/dev/dri") and any(name.startswith("renderD") for name in os.listdir("/dev/dri"))


# Mesa's software drivers and the LLVM they link: what the web process would
# map if it opened a GL display.
GL_DRIVER_LIBRARIES = ("libLLVM", "swrast_dri", "libgallium", "libEGL_mesa")


def check_web_process_without_gl(process, log_path):
    if "web-egl=without-gl" not in read(log_path):
        fail("without a GPU the web processes were not given the EGL vendor without GL", log_path)
    web = []
    for pid in web_processes(process):
        try:
            with open(f"/proc/{pid}/maps") as maps:
                web.append(maps.read())
        except (FileNotFoundError, ProcessLookupError):
            pass
    if not web:
        fail("no web process found under korvane", log_path)
    for maps in web:
        loaded = sorted({name for name in GL_DRIVER_LIBRARIES if name in maps})
        if loaded:
            fail("the web process loaded a GL driver it does not draw with: " + ", ".join(loaded), log_path)


def web_processes(process):
    found = []
    for pid in descendants(process.pid):
        try:
            with open(f"/proc/{pid}/comm") as comm:
                if comm.read().strip().startswith("WebKitWebProces"):
                    found.append(pid)
        except (FileNotFoundError, ProcessLookupError):
            pass
    return found


def check_web_process_script_engine(process, log_path):
    """JavaScriptCore's top tier leaves the framework's largest functions alone in the real web process."""
    pids = web_processes(process)
    if not pids:
        fail("no web process found under korvane", log_path)
    for pid in pids:
        with open(f"/proc/{pid}/environ", "rb") as environ:
            variables = environ.read().split(b"\0")
        if b"JSC_maximumFTLCandidateBytecodeCost=4000" not in variables:
            fail("the web process runs without the top tier's limit on function size", log_path)
    if "js-top-tier-max=4000" not in read(log_path):
        fail("the start-up trace does not name the top tier's limit", log_path)


def check_window(binary, env, root, screenshot):
    with desktop_session(binary, env, root) as session:
        process, run_env, log_path = session.process, session.env, session.log_path
        if not wait_for(lambda: "startup: window shown" in read(log_path) or process.poll() is not None, 60):
            fail("the main window was not shown within 60 s", log_path)
        if process.poll() is not None:
            fail("korvane ended early with exit code %d" % process.returncode, log_path)
        if not wait_for(lambda: "startup: splash dismissed" in read(log_path), 60):
            fail("the page did not dismiss its splash within 60 s", log_path)

        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=run_env, capture_output=True, text=True).stdout
        # The page renames the window after its workspace ("Korvane — Personal").
        if '"Korvane"' not in tree and '"Korvane \u2014 ' not in tree:
            fail("no window titled Korvane on the display:\n" + tree, log_path)

        # The page paints after the splash goes; give the compositor a moment
        # by polling for a screenshot with more than a handful of colours.
        def colourful():
            subprocess.run(["import", "-display", session.display, "-window", "root", screenshot],
                           env=run_env, check=True, capture_output=True)
            colours = subprocess.run(["convert", screenshot, "-format", "%k", "info:"],
                                     env=run_env, capture_output=True, text=True).stdout.strip()
            return colours.isdigit() and int(colours) > 16
        if not wait_for(colourful, 30, step=0.5):
            fail("the screen stays blank (screenshot %s)" % screenshot, log_path)

        if not has_gpu():
            check_web_process_without_gl(process, log_path)
        check_web_process_script_engine(process, log_path)

        # It stays up on its own.
        time.sleep(3)
        if process.poll() is not None:
            fail("korvane ended by itself with exit code %d" % process.returncode, log_path)

        storage = os.path.join(env["XDG_DATA_HOME"], "com.korvane.app")
        if not os.path.isdir(storage):
            fail("no web-view storage under " + storage, log_path)

        process.send_signal(signal.SIGTERM)
        try:
            code = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            fail("SIGTERM did not end korvane within 30 s", log_path)
        if code != 0:
            fail("after SIGTERM the exit code is %d, not 0" % code, log_path)
        if "-CRITICAL" in read(log_path):
            fail("GLib reported a critical problem", log_path)


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="korvane-desktop-", ignore_cleanup_errors=True) as root:
        screenshot = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(root, "screen.png")
        env = temporary_environment(root)
        check_fails_without_display(binary, env, root)
        check_window(binary, env, root, screenshot)
    print("desktop smoke test passed; screenshot: " + screenshot)


if __name__ == "__main__":
    main()
