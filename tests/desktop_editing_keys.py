#!/usr/bin/env python3
"""Starts build/korvane on a private Xvfb display and edits the URL field of the
request editor with the keyboard as a user would (xdotool): the caret keys,
deleting, selecting, cut and paste. Each case ends with Ctrl+Enter, and a
loopback server this script runs checks the path the request arrives with.
Last, Ctrl+. opens the emoji chooser over the field.

Usage: desktop_editing_keys.py KORVANE_BINARY
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import (Arrivals, desktop_session, fail, sized_main_window, start_server,  # noqa: E402
                             temporary_environment, wait_for, window_count, xdotool)

WIDTH, HEIGHT = 900, 700
# The request bar at 900 px, as in desktop_narrow_layout.py.
BAR_Y = 32 + 32 + 12 + 18
URL_X = 180 + 12 + 112 + 8 + 60

# (typed after the address; then keys and text in turn; the path that arrives)
CASES = [
    ("k1-abd", [("key", "Left"), ("type", "c")], "/k1-abcd"),
    ("k2-abxc", [("key", "Left"), ("key", "BackSpace")], "/k2-abc"),
    ("k3-bc", [("key", "Home"), ("key", "End"), ("type", "d")], "/k3-bcd"),
    ("k4-ab-xyz", [("key", "ctrl+BackSpace"), ("type", "w")], "/k4-ab-w"),
    ("k5-abc", [("key", "shift+Left"), ("key", "shift+Left"), ("type", "Z")], "/k5-aZ"),
    ("k6-abc", [("key", "ctrl+a"), ("key", "ctrl+x"), ("key", "ctrl+v"), ("type", "d")], "/k6-abcd"),
]


def send_typed(env, address, steps=()):
    """Types an address into the URL field, then the steps, then Ctrl+Enter; answers when the keys were sent."""
    xdotool(env, "mousemove", str(URL_X), str(BAR_Y), "click", "1")
    xdotool(env, "key", "ctrl+a", "BackSpace")
    xdotool(env, "type", "--delay", "20", address)
    for kind, what in steps:
        if kind == "key":
            xdotool(env, "key", what)
        else:
            xdotool(env, "type", "--delay", "20", what)
    sent = time.monotonic()
    xdotool(env, "key", "ctrl+Return")
    return sent


def main():
    binary = os.path.abspath(sys.argv[1])
    arrivals = Arrivals()
    server = start_server(arrivals)
    port = server.server_address[1]
    try:
        with tempfile.TemporaryDirectory(prefix="korvane-keys-", ignore_cleanup_errors=True) as root:
            env = temporary_environment(root)
            with desktop_session(binary, env, root) as session:
                run_env, log_path = session.env, session.log_path
                sized_main_window(session, WIDTH, HEIGHT)
                # Until the page has settled, a view that loads may take the focus and keys typed then are lost.
                ready = "http://127.0.0.1:%d/ready" % port
                if not any(arrivals.wait_for("/ready", send_typed(run_env, ready), timeout=15) for _ in range(4)):
                    fail("a request typed into the URL field never arrived", log_path)
                for typed, steps, expected in CASES:
                    sent = send_typed(run_env, "http://127.0.0.1:%d/%s" % (port, typed), steps)
                    if arrivals.wait_for(expected, sent) is None:
                        fail("after %r the request went to %r, not %r" % (steps, arrivals.entries[-1:], expected), log_path)

                # The emoji chooser is a window of its own over the field.
                xdotool(run_env, "mousemove", str(URL_X), str(BAR_Y), "click", "1")
                before = window_count(run_env)
                xdotool(run_env, "key", "ctrl+period")
                if not wait_for(lambda: window_count(run_env) > before, 30):
                    fail("Ctrl+. in the URL field opened no emoji chooser", log_path)
                xdotool(run_env, "key", "Escape")
    finally:
        server.shutdown()
    print("desktop editing keys passed")


if __name__ == "__main__":
    main()
