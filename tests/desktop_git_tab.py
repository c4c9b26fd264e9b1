#!/usr/bin/env python3
"""Starts build/korvane on a private Xvfb display and goes through the git
tab's states in the real window as a user would (xdotool): the tab opened
from the tree, the open-project page, a folder chosen in the folder picker,
the offer to initialise git, the overview after it, a new file's diff, and
the history, remotes and sync sections. Saves a screenshot of
each state and checks that each is drawn (many colours) and differs from the
one before it.

Usage: desktop_git_tab.py KORVANE_BINARY SCREENSHOT_PREFIX
(the screenshots are SCREENSHOT_PREFIX-open-project.png, -init-offer.png, -overview.png,\n-diff.png, -commits.png, -remotes.png, -sync.png)
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import desktop_session, fail, sized_main_window, temporary_environment, wait_for, xdotool  # noqa: E402
from desktop_session import screenshot as display_screenshot  # noqa: E402

WIDTH, HEIGHT = 1200, 800
# The collections header's "Open Git UI" button, the first of its four, with
# the sidebar at its default width; below the title bar and the activity bar.
OPEN_GIT_UI = (128, 88)
# The main column right of the sidebar, below the title bar and the tab
# strip, above the status bar: where the git tab draws.
MAIN = (248, 64, WIDTH - 248, HEIGHT - 64 - 20)
PICKER_TITLE = "Open Korvane project folder"
# In the git tab's own side column after init: the last of the five new files
# in the changes list, then the section links of its footer.
SIDE_COLUMN_CLICKS = [
    ("diff", (337, 545)),
    ("commits", (318, 660)),
    ("remotes", (318, 690)),
    ("sync", (304, 720)),
]


def screenshot(env, display, path):
    display_screenshot(env, display, path, WIDTH, HEIGHT)


def colours(env, path):
    text = subprocess.run(["convert", path, "-format", "%k", "info:"], env=env, capture_output=True, text=True).stdout.strip()
    return int(text) if text.isdigit() else 0


def main_area(env, path):
    x, y, w, h = MAIN
    return subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8", "rgb:-"],
                          env=env, check=True, capture_output=True).stdout


def filled_button(env, path):
    """The centre of the topmost filled button of the main area: rows holding a run of at least 60 dark pixels."""
    x0, y0, w, h = MAIN
    data = main_area(env, path)
    rows = []
    for row in range(h):
        run = best = best_end = 0
        for col in range(w):
            i = 3 * (row * w + col)
            if data[i] + data[i + 1] + data[i + 2] < 3 * 70:
                run += 1
                if run > best:
                    best, best_end = run, col
            else:
                run = 0
        if best >= 60:
            rows.append((row, best_end - best // 2))
        elif rows:
            break
    if not rows:
        return None
    row, col = rows[len(rows) // 2]
    return x0 + col, y0 + row


class Shots:
    def __init__(self, env, display, prefix, log_path):
        self.env, self.display, self.prefix, self.log_path = env, display, prefix, log_path
        self.previous = None

    def take(self, name):
        """Waits until the main area differs from the state before, is drawn and holds still; keeps the screenshot."""
        path = "%s-%s.png" % (self.prefix, name)
        last = [None]

        def settled():
            screenshot(self.env, self.display, path)
            area = main_area(self.env, path)
            still, last[0] = area == last[0], area
            changed = self.previous is None or area != self.previous
            return still and changed and colours(self.env, path) > 16
        if not wait_for(settled, 60, step=0.5):
            fail("the git tab's %s state was not drawn (screenshot %s)" % (name, path), self.log_path)
        self.previous = last[0]
        return path


def click_main_button(env, path, log_path, what):
    """Clicks the one filled button of the git tab's main area."""
    found = filled_button(env, path)
    if not found:
        fail("no %s button in the git tab (screenshot %s)" % (what, path), log_path)
    xdotool(env, "mousemove", str(found[0]), str(found[1]), "click", "1")


def main():
    binary = os.path.abspath(sys.argv[1])
    prefix = os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="korvane-git-tab-", ignore_cleanup_errors=True) as root:
        env = temporary_environment(root)
        project = os.path.join(env["HOME"], "Shop API")
        os.makedirs(project)
        with desktop_session(binary, env, root) as session:
            run_env, display, log_path = session.env, session.display, session.log_path
            sized_main_window(session, WIDTH, HEIGHT)

            shots = Shots(run_env, display, prefix, log_path)
            shots.take("start")
            xdotool(run_env, "mousemove", str(OPEN_GIT_UI[0]), str(OPEN_GIT_UI[1]), "click", "1")
            open_page = shots.take("open-project")

            click_main_button(run_env, open_page, log_path, "Open Project…")

            def picker():
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", PICKER_TITLE], env=run_env, capture_output=True, text=True)
                return found.stdout.strip().splitlines()
            if not wait_for(lambda: bool(picker()), 30):
                fail("the folder picker did not open", log_path)
            # A path typed into the picker opens its location field; Enter chooses the folder.
            # No window manager runs here to pass the focus on; give it to the picker directly.
            xdotool(run_env, "windowfocus", picker()[0])
            xdotool(run_env, "type", "--delay", "20", project + "/")
            xdotool(run_env, "key", "Return")
            # A picker that went into the folder instead chooses it on a second Enter.
            if not wait_for(lambda: not picker(), 5):
                xdotool(run_env, "key", "Return")
            if not wait_for(lambda: not picker(), 30):
                fail("the folder picker stayed open", log_path)
            init_page = shots.take("init-offer")
            if not os.path.exists(os.path.join(project, "korvane", "workspace.json")):
                fail("opening the folder made no korvane/ workspace", log_path)

            click_main_button(run_env, init_page, log_path, "Initialize Git")
            shots.take("overview")
            if not wait_for(lambda: os.path.isdir(os.path.join(project, ".git")), 30):
                fail("Initialize Git made no repository", log_path)
            for name, (x, y) in SIDE_COLUMN_CLICKS:
                xdotool(run_env, "mousemove", str(x), str(y), "click", "1")
                shots.take(name)
    print("desktop git tab passed; screenshots: %s-*.png" % prefix)


if __name__ == "__main__":
    main()
