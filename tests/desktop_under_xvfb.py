#!/usr/bin/env python3
"""Runs a command on a private Xvfb display with a private D-Bus session bus,
and answers its exit code.

Xvfb picks a free display number itself (-displayfd), so any number of these
can run side by side. The session bus activates no services, so nothing
(document portal, accessibility bus) outlives the run or mounts itself into
the temporary runtime folder. Usage: desktop_under_xvfb.py COMMAND [ARGS...]

desktop_session.py (the desktop tests) and the benchmarks use the same helpers.
"""

import os
import subprocess
import sys
import tempfile
import time


def start_xvfb(env):
    """Starts Xvfb on a free display; answers (process, ":N")."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
        env=env, pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


# A session bus that activates nothing: no document portal mounting itself
# into the temporary runtime folder, no accessibility bus left running.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start_session_bus(env):
    """Starts a session bus of our own; answers (process, address)."""
    config = tempfile.NamedTemporaryFile("w", prefix="korvane-bus-", suffix=".conf", delete=False)
    with config:
        config.write(BUS_CONFIG)
    bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config.name, "--nofork", "--print-address=1"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = bus.stdout.readline().strip()
    os.unlink(config.name)
    if not address:
        bus.kill()
        bus.wait()
        raise RuntimeError("dbus-daemon did not start")
    return bus, address


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_unmounted(runtime_dir, timeout=10):
    """The document portal mounts runtime/doc; it unmounts once its bus is gone."""
    mount = os.path.join(runtime_dir, "doc")
    deadline = time.monotonic() + timeout
    while os.path.ismount(mount) and time.monotonic() < deadline:
        time.sleep(0.05)


def main():
    env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    server, display = start_xvfb(env)
    bus = None
    try:
        bus, address = start_session_bus(env)
        run_env = dict(env, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=address, GTK_A11Y="none")
        return subprocess.run(sys.argv[1:], env=run_env).returncode
    finally:
        if bus:
            stop(bus)
        stop(server)


if __name__ == "__main__":
    sys.exit(main())
