#!/usr/bin/env python3
"""Starts build/korvane on a private Xvfb display, narrows the main window to
its minimum width (900 px), types a long URL into the request editor as a
user would (xdotool) and saves a screenshot of the window. Checks that the
URL's text stays off the icon buttons at the right end of the field: the
pixels there are the same with a short URL as with a long one.

Usage: desktop_narrow_layout.py KORVANE_BINARY SCREENSHOT_PATH
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import desktop_session, fail, sized_main_window, temporary_environment, wait_for, xdotool  # noqa: E402
from desktop_session import screenshot as display_screenshot  # noqa: E402

WIDTH, HEIGHT = 900, 700
LONG_URL = "http://127.0.0.1:9/v1/organisations/acme/projects/long-project-name/items?page=1"
SHORT_URL = "http://127.0.0.1:9/a"
# The main layout at 900 px: title bar and tab strip 32 px each, the request
# bar 12 px below them and 36 px high; the side bar is at least 180 px wide.
BAR_Y = 32 + 32 + 12 + 18
URL_X = 180 + 12 + 112 + 8 + 60
# Somewhere in the editor's empty parameter area, where a click focuses nothing.
IDLE = (600, 500)


def screenshot(env, display, path):
    display_screenshot(env, display, path, WIDTH, HEIGHT)


def pixels(env, path, box):
    """The RGB pixels of box (x, y, w, h) of an image, as text."""
    x, y, w, h = box
    return subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8", "rgb:-"],
                          env=env, check=True, capture_output=True).stdout


def send_button_left(env, path):
    """The left edge of the Send button: the dark run at the right of a row above the button's label."""
    row = pixels(env, path, (0, BAR_Y - 12, WIDTH, 1))
    for x in range(WIDTH - 1, URL_X, -1):
        r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
        if r + g + b < 3 * 80:
            left = x
            while left > URL_X and sum(row[3 * (left - 1):3 * left]) < 3 * 80:
                left -= 1
            return left
    return None


def type_url(env, text):
    xdotool(env, "mousemove", str(URL_X), str(BAR_Y), "click", "1")
    xdotool(env, "key", "ctrl+a", "BackSpace")
    # In pieces, each after a click at the field's end: a view that loads
    # meanwhile may take the focus, and keys typed then would be lost.
    for start in range(0, len(text), 8):
        xdotool(env, "mousemove", str(URL_X), str(BAR_Y), "click", "1")
        xdotool(env, "key", "End")
        xdotool(env, "type", "--delay", "40", text[start:start + 8])
    xdotool(env, "key", "Escape")
    xdotool(env, "mousemove", str(IDLE[0]), str(IDLE[1]), "click", "1")


def main():
    binary = os.path.abspath(sys.argv[1])
    shot = os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="korvane-narrow-", ignore_cleanup_errors=True) as root:
        env = temporary_environment(root)
        with desktop_session(binary, env, root) as session:
            run_env, display, log_path = session.env, session.display, session.log_path
            sized_main_window(session, WIDTH, HEIGHT)

            short_shot = os.path.join(root, "short.png")
            type_url(run_env, SHORT_URL)
            # The page draws on its own time; poll until the field shows the typed text.
            if not wait_for(lambda: screenshot(run_env, display, short_shot) or send_button_left(run_env, short_shot), 30, step=0.5):
                fail("no Send button found in the request bar (screenshot %s)" % short_shot, log_path)

            type_url(run_env, LONG_URL)
            send_left = send_button_left(run_env, short_shot)
            # The three icon buttons: 28 px each with 2 px gaps, 4 px from the field's right border.
            icons = (send_left - 8 - 4 - 3 * 28 - 2 * 2, BAR_Y - 12, 3 * 28 + 2 * 2, 24)
            # Just left of the buttons: blank with the short URL, text once the long one fills the field.
            field_end = (icons[0] - 60, BAR_Y - 8, 50, 16)

            def long_url_drawn():
                screenshot(run_env, display, shot)
                return pixels(run_env, shot, field_end) != pixels(run_env, short_shot, field_end)
            if not wait_for(long_url_drawn, 60, step=0.5):
                fail("the typed URL does not show (screenshots %s, %s)" % (short_shot, shot), log_path)
            # The field scrolls to its caret while focused and back once left; wait until it settles.
            wait_for(lambda: screenshot(run_env, display, shot) or pixels(run_env, shot, icons) == pixels(run_env, short_shot, icons), 10, step=0.5)
            if pixels(run_env, shot, icons) != pixels(run_env, short_shot, icons):
                kept = os.path.join(os.path.dirname(shot), "desktop-narrow-short-url.png")
                subprocess.run(["cp", short_shot, kept], check=True)
                fail("the long URL's text reaches the icon buttons (compare %s with %s)" % (shot, kept), log_path)
    print("desktop narrow layout passed; screenshot: " + shot)


if __name__ == "__main__":
    main()
