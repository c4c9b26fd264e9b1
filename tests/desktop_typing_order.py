#!/usr/bin/env python3
"""Starts build/korvane on a private Xvfb display and types as a quick user
would (xdotool, 40 keys/s), clicking elsewhere the moment the last key is
typed: a pre-request script and then the "Tests" tab, the URL field and then
the body editor, the body and then Send, an environment value and then "Add
variable". Every key must land where it was typed: a loopback server this
script runs checks what was sent, korvane.db what was stored. The same again
with a busy loop on every processor, started and stopped here. Last, closing
the window with two unsaved tabs asks first: refused, the window stays;
agreed to, it closes.

Usage: desktop_typing_order.py KORVANE_BINARY [SCREENSHOT_ON_FAILURE]
"""

import contextlib
import http.server
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import (desktop_session, fail, screenshot, sized_main_window, temporary_environment,  # noqa: E402
                             wait_for, window_count, xdotool)

WIDTH, HEIGHT = 1200, 800
KEY_DELAY_MS = "25"  # 40 keys/s

# Where the page lays things out at 1200 x 800.
METHOD = (315, 93)
METHOD_POST = (290, 170)
URL = (700, 93)
SEND = (1142, 93)
BODY_TAB = (427, 133)
SCRIPTS_TAB = (591, 133)
BODY_TYPE = (363, 173)
BODY_TYPE_RAW = (302, 288)
EDITOR = (700, 260)
PRE_REQUEST = (303, 173)
TESTS = (480, 173)
ENVIRONMENTS = (84, 49)
# A point of the sidebar that the open dialog's backdrop darkens, and the
# check box that a new variable's row starts with, ticked (dark).
BACKDROP = (30, 300)
NEW_ROW_CHECK_BOX = (389, 400)
# The environment editor's "Save changes" button, orange even while disabled.
SAVE_BUTTON_FACE = (400, 628)
NEW_ENVIRONMENT = (317, 321)
FIRST_ADD_VARIABLE = (724, 463)
KEY_FIELD = (545, 406)
VALUE_FIELD = (847, 406)
ADD_VARIABLE = (448, 446)
SAVE_ENVIRONMENT = (440, 620)
CLOSE_WINDOW = (1182, 15)
# The window's question, at the top left of a display without a window manager.
QUESTION_CANCEL = (90, 43)
QUESTION_OK = (272, 43)


class Received:
    """What the loopback server was sent: (path, body, method) per request."""

    def __init__(self):
        self.lock = threading.Lock()
        self.requests = []

    def add(self, path, body, method):
        with self.lock:
            self.requests.append((path, body, method))

    def find(self, path, method=None):
        with self.lock:
            return next((body for seen, body, how in self.requests if seen == path and method in (None, how)), None)


def start_server(received):
    class Handler(http.server.BaseHTTPRequestHandler):
        def answer(self):
            length = int(self.headers.get("Content-Length") or 0)
            received.add(self.path, self.rfile.read(length).decode("utf-8", "replace"), self.command)
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")

        do_GET = answer
        do_POST = answer

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Typist:
    def __init__(self, env):
        self.env = env

    def click(self, point):
        xdotool(self.env, "mousemove", str(point[0]), str(point[1]), "click", "1")

    def replace(self, point, text):
        """Clicks into a field, empties it and types the text at 40 keys/s."""
        self.click(point)
        xdotool(self.env, "key", "ctrl+a", "BackSpace")
        xdotool(self.env, "type", "--delay", KEY_DELAY_MS, text)


def stored_environments(database):
    """Every variable of every environment, and how many environments there are."""
    with sqlite3.connect(database) as connection:
        rows = connection.execute("SELECT variables_json FROM environments").fetchall()
    return [variable for (text,) in rows for variable in json.loads(text)], len(rows)


def pixel(env, point):
    """The screen's colour there, as (red, green, blue) from 0 to 65535."""
    text = subprocess.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % point, "txt:-"],
                          env=env, check=True, capture_output=True, text=True).stdout
    return tuple(int(part) for part in text.splitlines()[1].split("(")[1].split(")")[0].split(",")[:3])


def is_dark(env, point):
    """Whether the screen is dark there, as a backdrop or a ticked check box is."""
    return pixel(env, point)[0] < 0x8000


def is_orange(env, point):
    red, green, blue = pixel(env, point)
    return red > 0xc000 and blue < red * 3 // 4


@contextlib.contextmanager
def busy_processors(on):
    """A busy loop on every processor while the block runs, when `on`."""
    hogs = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count() or 1)] if on else []
    try:
        yield
    finally:
        for hog in hogs:
            hog.kill()
            hog.wait()


def run_round(typist, tag, port, received, database, log_path, loaded=False):
    script = 'pm.variables.set("pre", "%s-script");' % tag
    url = "http://127.0.0.1:%d/%s/{{pre}}/typed-path-abcdefghijklmnopqrstuvwxyz" % (port, tag)
    body = "the quick brown fox jumps over the lazy dog, %s" % tag

    # The machine is loaded while the keys and clicks are given; what they
    # did is then awaited on a quiet one.
    with busy_processors(loaded):
        typist.click(SCRIPTS_TAB)
        typist.click(PRE_REQUEST)
        typist.replace(EDITOR, script)
        typist.click(TESTS)
        typist.replace(EDITOR, "// %s tests" % tag)
        typist.click(BODY_TAB)
        typist.replace(URL, url)
        typist.replace(EDITOR, body)
        typist.click(SEND)
    path = "/%s/%s-script/typed-path-abcdefghijklmnopqrstuvwxyz" % (tag, tag)
    if not wait_for(lambda: received.find(path) is not None, 180):
        fail("%s: no request arrived at %s; the server got %r" % (tag, path, received.requests[-3:]), log_path)
    if received.find(path) != body:
        fail("%s: the body arrived as %r, not %r" % (tag, received.find(path), body), log_path)

    key, value = "%s_base" % tag, "http://127.0.0.1:%d/%s/value-typed-at-speed" % (port, tag)
    environments = stored_environments(database)[1]
    typist.click(ENVIRONMENTS)
    if not wait_for(lambda: is_dark(typist.env, BACKDROP), 30):
        fail("%s: the environments dialog did not open" % tag, log_path)
    typist.click(NEW_ENVIRONMENT)
    if not wait_for(lambda: stored_environments(database)[1] > environments, 30):
        fail("%s: no new environment was stored" % tag, log_path)
    if not wait_for(lambda: is_orange(typist.env, SAVE_BUTTON_FACE), 30):
        fail("%s: the new environment's editor did not open" % tag, log_path)
    typist.click(FIRST_ADD_VARIABLE)
    if not wait_for(lambda: is_dark(typist.env, NEW_ROW_CHECK_BOX), 30):
        fail("%s: the new environment shows no variable row" % tag, log_path)
    with busy_processors(loaded):
        typist.replace(KEY_FIELD, key)
        typist.replace(VALUE_FIELD, value)
        typist.click(ADD_VARIABLE)
        typist.click(SAVE_ENVIRONMENT)

    def stored():
        return [(row.get("key"), row.get("value")) for row in stored_environments(database)[0] if row.get("key", "").startswith(tag)]
    if not wait_for(lambda: stored() != [], 120):
        fail("%s: no environment variable was stored" % tag, log_path)
    if stored() != [(key, value)]:
        fail("%s: the environment holds %r, not %r" % (tag, stored(), [(key, value)]), log_path)
    xdotool(typist.env, "key", "Escape")
    if not wait_for(lambda: not is_dark(typist.env, BACKDROP), 30):
        fail("%s: the environments dialog did not close" % tag, log_path)


def korvane_windows(env):
    return xdotool(env, "search", "--onlyvisible", "--name", "^Korvane").split()


def close_with_unsaved_tabs(typist, session):
    """Two tabs with unsaved edits: closing the window asks first, and closes only on consent."""
    xdotool(typist.env, "key", "ctrl+n")
    typist.replace(URL, "http://127.0.0.1:9/second-unsaved-tab")
    for answer in (QUESTION_CANCEL, QUESTION_OK):
        typist.click(CLOSE_WINDOW)
        if not wait_for(lambda: len(korvane_windows(typist.env)) == 2, 30):
            fail("closing the window with unsaved tabs asked nothing", session.log_path)
        typist.click(answer)
        if answer == QUESTION_CANCEL:
            if not wait_for(lambda: len(korvane_windows(typist.env)) == 1, 30) or session.process.poll() is not None:
                fail("the window did not stay open when closing was refused", session.log_path)
    try:
        code = session.process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        fail("the window did not close when closing was agreed to", session.log_path)
    if code != 0:
        fail("korvane ended with exit code %d after its window was closed" % code, session.log_path)


def choose(typist, select, option, log_path):
    """Opens a select's list (a window of its own) and clicks one of its entries."""
    before = window_count(typist.env)
    typist.click(select)
    if not wait_for(lambda: window_count(typist.env) > before, 30):
        fail("the list of %r did not open" % (select,), log_path)
    typist.click(option)
    if not wait_for(lambda: window_count(typist.env) == before, 30):
        fail("the list of %r did not close" % (select,), log_path)


def prepare_request(typist, port, received, log_path):
    """A POST with a raw text body; answers once a request typed into it has been sent."""
    # Until the page has settled, a view that loads may take the focus.
    for attempt in range(6):
        path = "/settled-%d" % attempt
        typist.replace(URL, "http://127.0.0.1:%d%s" % (port, path))
        xdotool(typist.env, "key", "ctrl+Return")
        if wait_for(lambda: received.find(path) is not None, 15):
            break
    else:
        fail("a request typed into the URL field never arrived", log_path)
    # A list that opens late or elsewhere takes the click on another entry:
    # what arrives tells.
    for attempt in range(4):
        choose(typist, METHOD, METHOD_POST, log_path)
        typist.click(BODY_TAB)
        choose(typist, BODY_TYPE, BODY_TYPE_RAW, log_path)
        # The code editors load on first use; until then plain text stands in.
        typist.click(SCRIPTS_TAB)
        typist.click(BODY_TAB)
        path = "/ready-%d" % attempt
        typist.replace(URL, "http://127.0.0.1:%d%s" % (port, path))
        typist.replace(EDITOR, "ready")
        typist.click(SEND)
        if wait_for(lambda: received.find(path, "POST") == "ready", 30):
            return
    fail("a body typed into the window never arrived", log_path)


def main():
    binary = os.path.abspath(sys.argv[1])
    received = Received()
    server = start_server(received)
    port = server.server_address[1]
    try:
        with tempfile.TemporaryDirectory(prefix="korvane-typing-", ignore_cleanup_errors=True) as root:
            env = temporary_environment(root)
            database = os.path.join(env["XDG_CONFIG_HOME"], "com.korvane.app", "korvane.db")
            with desktop_session(binary, env, root) as session:
                sized_main_window(session, WIDTH, HEIGHT)
                typist = Typist(session.env)
                try:
                    prepare_request(typist, port, received, session.log_path)
                    run_round(typist, "quiet", port, received, database, session.log_path)
                    run_round(typist, "loaded", port, received, database, session.log_path, loaded=True)
                    close_with_unsaved_tabs(typist, session)
                except SystemExit:
                    if len(sys.argv) > 2:
                        screenshot(session.env, session.display, sys.argv[2], WIDTH, HEIGHT)
                    raise
    finally:
        server.shutdown()
    print("desktop typing order passed")


if __name__ == "__main__":
    main()
