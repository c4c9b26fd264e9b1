#!/usr/bin/env python3
"""Starts build/korvane on a private Xvfb display, rests the pointer on the
History button until its tooltip shows, then picks a method from the request
bar's native select with the pointer (xdotool). Checks that once the menu has
closed no tooltip comes up where it closed: the History tooltip is not shown
again over an element that has none.

Usage: desktop_select_tooltip.py KORVANE_BINARY
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import desktop_session, fail, sized_main_window, temporary_environment, wait_for, xdotool  # noqa: E402

WIDTH, HEIGHT = 1100, 700
# The main layout at 1100 px: the side bar's activity buttons in the row under
# the 32 px title bar, History second; the method select at the left of the
# request bar, below the tab strip.
HISTORY = (52, 49)
METHOD_SELECT = (295, 93)
# A menu is taller than any one-line tooltip.
MENU_HEIGHT = 100


def popups(env, main_window):
    """The viewable windows besides the main one, each as (x, y, width, height)."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True).stdout
    found = []
    for line in listing.splitlines():
        window = line.strip().split(" ", 1)[0]
        if not window.startswith("0x") or int(window, 16) == int(main_window):
            continue
        info = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True).stdout
        if "IsViewable" not in info:
            continue
        fields = dict(part.strip().split(":", 1) for part in info.splitlines() if ":" in part)
        found.append(tuple(int(fields[name].strip()) for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")))
    return found


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="korvane-select-tooltip-", ignore_cleanup_errors=True) as root:
        env = temporary_environment(root)
        with desktop_session(binary, env, root) as session:
            run_env, log_path = session.env, session.log_path
            window = sized_main_window(session, WIDTH, HEIGHT)
            menus = lambda: [box for box in popups(run_env, window) if box[3] > MENU_HEIGHT]  # noqa: E731

            rested = time.monotonic()
            xdotool(run_env, "mousemove", *map(str, HISTORY))
            if not wait_for(lambda: popups(run_env, window), 60):
                fail("no tooltip showed on the History button", log_path)
            # How long a tooltip takes to show on this machine, now.
            tooltip_delay = time.monotonic() - rested

            xdotool(run_env, "mousemove", *map(str, METHOD_SELECT), "click", "1")
            if not wait_for(menus, 30):
                fail("the method select opened no menu", log_path)
            x, y, width, height = menus()[0]
            # The second of the menu's items.
            xdotool(run_env, "mousemove", str(x + width // 2), str(y + 42), "click", "1")
            if not wait_for(lambda: not menus(), 30):
                fail("the method menu did not close on a click on an item", log_path)

            # The pointer rests where the menu was, over no element with a
            # tooltip: for three times as long as a tooltip took to show
            # above, none may come up.
            shown = []
            wait_for(lambda: shown.extend(popups(run_env, window)) or shown, max(1.0, 3 * tooltip_delay))
            if shown:
                fail("a tooltip came up where the method menu closed, at %r" % (shown[0],), log_path)
    print("desktop select tooltip passed")


if __name__ == "__main__":
    main()
