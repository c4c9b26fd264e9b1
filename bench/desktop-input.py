#!/usr/bin/env python3
"""Typing into the URL field of the real desktop window, beside the same
typing in Debian's chromium showing the page of `korvane --serve`.

Both run on one private Xvfb display (no GPU). Keys go through the X server
with xdotool, one xdotool per key at a steady rate (10 and 20 keys/s), the
text being the address of a loopback server this script runs; then Ctrl+Enter
sends the request, and the server notes when it arrives. Per round it prints:

- key -> frame: from each key sent (xdotool has returned) to the next frame
  the X server saw drawn (XDamage on the root window, which reports every
  drawing on the screen); also the drawn area per frame, which tells a
  redrawn field from a redrawn window;
- settle: from the last key to the last frame of the typing (a backlog shows
  here and in the next figure);
- Enter -> server after typing, beside Ctrl+Enter with nothing typed;
- CPU per key of each process (utime + stime from /proc, typing and settle),
  the app's processes summed ("all"), and the X server beside them;
- for chromium, the page's own main-thread work per key (CDP: all tasks, and
  of them script, style and layout), the part of the renderer's CPU that is
  the page's code rather than the browser's.

Goals: key -> frame < 16 ms median, no backlog at 20 keys/s (settle and
Enter -> server no worse than idle), < 16 ms of CPU per key over all
processes of the app. The ratio desktop/chromium is printed for each.

Between the two, the same typing into build/bench_bare_window: the same host
with a bare page of one text field and no script bundle, which sends the
field's address through execute_request on Ctrl+Enter. Its figures are what
WebKit, GTK and the host cost per key on this machine before any code of
ours runs; the ratio desktop/bare page is printed for each.

Then the same typing, words this time, into the code editor of a raw text
body in the desktop window (the URL set first, untimed), printed beside the
URL field and the bare page; and a line of script typed into the pre-request
script's code editor.

Usage: bench/desktop-input.py [--build DIR] [--rounds N] [--only desktop,code,script,floor,chromium,url]
(url: the URL field in the desktop window and the bare page beside it)
Environment passed to the desktop program (GSK_RENDERER, …) is kept, so
variants can be compared: GSK_RENDERER=gl bench/desktop-input.py --only desktop
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from desktop_session import Arrivals, start_server  # noqa: E402
from desktop_under_xvfb import start_session_bus, start_xvfb, stop  # noqa: E402
from startup import BARE_WINDOW, descendants, scratch_env  # noqa: E402

GOAL_FRAME_MS = 16
GOAL_CPU_MS = 16
RATES = (10, 20)


# --- frames, as the X server sees them drawn ------------------------------

class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", XRectangle), ("geometry", XRectangle)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", XDamageNotifyEvent), ("pad", ctypes.c_long * 24)]


class Frames:
    """Every drawing on the screen, grouped into frames: (time, area in px)."""

    def __init__(self, display_name):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        damage = ctypes.CDLL(ctypes.util.find_library("Xdamage"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
        damage.XDamageCreate.restype = ctypes.c_ulong
        damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.x11 = x11
        self.display = x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError("cannot open " + display_name)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not damage.XDamageQueryExtension(self.display, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.notify = event_base.value
        # Raw rectangles: one event per drawing, nothing to acknowledge.
        damage.XDamageCreate(self.display, x11.XDefaultRootWindow(self.display), 0)
        x11.XFlush(self.display)
        self.lock = threading.Lock()
        self.frames = []
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        fd = self.x11.XConnectionNumber(self.display)
        event = XEvent()
        while self.running:
            if not self.x11.XPending(self.display):
                select.select([fd], [], [], 0.05)
                continue
            self.x11.XNextEvent(self.display, ctypes.byref(event))
            if event.type != self.notify:
                continue
            now = time.monotonic()
            area = event.damage.area.width * event.damage.area.height
            with self.lock:
                # Drawings within 2 ms of each other belong to one frame.
                if self.frames and now - self.frames[-1][0] < 0.002:
                    self.frames[-1][1] += area
                else:
                    self.frames.append([now, area])

    def between(self, start, end):
        with self.lock:
            return [(at, area) for at, area in self.frames if start <= at <= end]

    def last(self):
        with self.lock:
            return self.frames[-1][0] if self.frames else 0.0

    def wait_quiet(self, quiet=0.4, timeout=20):
        """Waits until nothing was drawn for `quiet` seconds; answers the last frame's time."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            last = self.last()
            if time.monotonic() - last >= quiet:
                return last
            time.sleep(0.02)
        return self.last()


def announce_window_manager(display_name):
    """Tells X clients a window manager runs, as one does on a desktop: a window
    that _NET_SUPPORTING_WM_CHECK names on the root window and on itself. A bare
    Xvfb has none, and GTK then asks the X server again, a round trip, each
    time it checks a window manager feature (twice a frame). Answers the
    connection, which must stay open while the window is needed."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    root = x11.XDefaultRootWindow(display)
    window = x11.XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0)
    xa_atom, xa_window, replace = 4, 33, 0
    check = x11.XInternAtom(display, b"_NET_SUPPORTING_WM_CHECK", 0)
    supported = x11.XInternAtom(display, b"_NET_SUPPORTED", 0)
    value = (ctypes.c_ulong * 1)(window)
    for target in (root, window):
        x11.XChangeProperty(display, target, check, xa_window, 32, replace, value, 1)
    atoms = (ctypes.c_ulong * 2)(supported, check)
    x11.XChangeProperty(display, root, supported, xa_atom, 32, replace, atoms, 2)
    x11.XFlush(display)
    return display


# --- processes and their CPU ----------------------------------------------

TICK = os.sysconf("SC_CLK_TCK")


def command_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            parts = cmdline.read().split(b"\0")
    except FileNotFoundError:
        return ""
    return " ".join(part.decode(errors="replace") for part in parts if part)


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK
    except (FileNotFoundError, ProcessLookupError):
        return 0.0


def desktop_role(pid, root):
    if pid == root:
        return "host"
    command = command_of(pid)
    if "WebKitWebProcess" in command:
        return "web"
    if "WebKitNetworkProcess" in command:
        return "network"
    return "helpers"


def chromium_role(pid, root):
    command = command_of(pid)
    if "--serve" in command:
        return "korvane --serve"
    if "chromium" not in command:
        return None
    for kind in ("renderer", "gpu-process", "utility", "zygote"):
        if f"--type={kind}" in command:
            return kind
    return "browser" if "--type=" not in command else "other"


def cpu_by_role(root, role_of, extra):
    totals = {}
    for pid in [root] + descendants(root):
        kind = role_of(pid, root)
        if kind:
            totals[kind] = totals.get(kind, 0.0) + cpu_seconds(pid)
    for kind, pid in extra.items():
        totals[kind] = cpu_seconds(pid)
    return totals


# --- keys -----------------------------------------------------------------

def xdotool(env, *args):
    subprocess.run(["xdotool", *args], env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def type_text(env, text, rate):
    """One xdotool per key, at `rate` keys a second; answers the times each returned."""
    sent = []
    step = 1.0 / rate
    next_at = time.monotonic()
    for char in text:
        delay = next_at - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        xdotool(env, "type", "--delay", "0", "--", char)
        sent.append(time.monotonic())
        next_at += step
    return sent


# --- one target -----------------------------------------------------------

def measure_round(env, frames, arrivals, rate, text, path, cpu_now, page_now=None):
    """Types `text` into the focused field at `rate`, then Ctrl+Enter, which sends to `path`."""
    frames.wait_quiet()
    before = cpu_now()
    page_before = page_now() if page_now else None
    sent = type_text(env, text, rate)
    settled = frames.wait_quiet()
    after = cpu_now()
    page_after = page_now() if page_now else None
    enter_at = time.monotonic()
    xdotool(env, "key", "ctrl+Return")
    arrived = arrivals.wait_for(path, enter_at)
    frames.wait_quiet()
    # The same send again with nothing typed: the floor for the figure above.
    idle_at = time.monotonic()
    xdotool(env, "key", "ctrl+Return")
    idle_arrived = arrivals.wait_for(path, idle_at)
    frames.wait_quiet()

    to_frame, areas = [], []
    for index, at in enumerate(sent):
        following = frames.between(at, at + 1.0)
        if following:
            to_frame.append((following[0][0] - at) * 1000)
            areas.append(following[0][1])
    keys = len(text)
    return {
        "key_to_frame": statistics.median(to_frame) if to_frame else None,
        "frame_px": statistics.median(areas) if areas else None,
        "frames": len(frames.between(sent[0], settled)),
        "settle": max(0.0, settled - sent[-1]) * 1000,
        "enter": (arrived - enter_at) * 1000 if arrived else None,
        "enter_idle": (idle_arrived - idle_at) * 1000 if idle_arrived else None,
        "cpu": {kind: (after.get(kind, 0.0) - before.get(kind, 0.0)) * 1000 / keys for kind in after},
        "page": {name: (page_after[name] - page_before.get(name, 0.0)) * 1000 / keys for name in page_after} if page_now else None,
        "keys": keys,
        "rate": rate,
    }


def measure_url_round(env, frames, arrivals, port, rate, tag, cpu_now, page_now=None):
    """The address of the loopback server typed into the URL field, which has the focus."""
    xdotool(env, "key", "ctrl+a", "BackSpace")
    text = f"http://127.0.0.1:{port}/typed-{tag}-{rate}-" + "abcdefghijklmnopqrstuvwxyz"[:12]
    return measure_round(env, frames, arrivals, rate, text, text.split(str(port), 1)[1], cpu_now, page_now)


# Typed into the code editor: words, as a body is written.
BODY_TEXT = "the quick brown fox jumps over the lazy dog again"


def click_at(env, window, box, dx=None, dy=None):
    x = window.x + int(box["x"] + (box["width"] / 2 if dx is None else dx))
    y = window.y + int(box["y"] + (box["height"] / 2 if dy is None else dy))
    xdotool(env, "mousemove", str(x), str(y), "click", "1")


# Typed into the pre-request script's editor: a line of script, which runs before the send.
# The editor closes the quote when it is opened and types over it when it is closed.
SCRIPT_TEXT = 'const fox = "the quick brown fox jumps";'

# Per code editor target: the editor's box in the peer's answer, and what is typed.
CODE_TARGETS = {
    "code": ("codeEditor", BODY_TEXT),
    "script": ("scriptEditor", SCRIPT_TEXT),
}


def measure_code_round(env, frames, arrivals, port, rate, tag, cpu_now, window, boxes, target="code"):
    """Typed into a code editor (a raw text body's or a script's); the URL is set first, untimed."""
    editor, text = CODE_TARGETS[target]
    path = f"/code-{tag}-{rate}"
    click_at(env, window, boxes["box"])
    xdotool(env, "key", "ctrl+a", "BackSpace")
    xdotool(env, "type", "--delay", "5", f"http://127.0.0.1:{port}{path}")
    # At its middle: a body typed in brings the method's advisory strip above the editor, moving it down
    # by more than a line; a click near its top then lands on the body type row and the round types nothing.
    click_at(env, window, boxes[editor])
    xdotool(env, "key", "ctrl+a", "BackSpace")
    result = measure_round(env, frames, arrivals, rate, text, path, cpu_now)
    # A body's text reaches the server: a round whose keys went elsewhere is no figure of the editor.
    arrived = arrivals.bodies.get(path)
    result["lost"] = target == "code" and arrived != text.encode()
    result["arrived"] = arrived
    return result


def page_boxes(env, *flags):
    """Where the page lays out the URL field (and with --code-editor the body's controls) at 1400×900, the desktop window's size."""
    out = subprocess.run(["node", os.path.join(HERE, "desktop-input-peer.mjs"), "--headless", *flags], env=env,
                         capture_output=True, text=True, check=True, cwd=os.path.join(HERE, "..")).stdout
    return json.loads(out.strip().splitlines()[-1])


def field_box(env):
    return page_boxes(env)["box"]


class Window:
    """build/korvane on the display, booted; its standard error kept line by line."""

    def __init__(self, binary, env):
        self.process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.lines = []
        for line in self.process.stderr:
            self.lines.append(line)
            if "startup: splash dismissed" in line:
                break
        else:
            raise RuntimeError("the window ended before its page booted:\n" + "".join(self.lines))
        threading.Thread(target=lambda: self.lines.extend(self.process.stderr), daemon=True).start()
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.process.pid)], env=env,
                                capture_output=True, text=True, timeout=30).stdout.split()[0]
        geometry = dict(line.split("=", 1) for line in subprocess.run(
            ["xdotool", "getwindowgeometry", "--shell", window], env=env, capture_output=True, text=True).stdout.split())
        self.x, self.y = int(geometry["X"]), int(geometry["Y"])

    def rendering(self):
        modes = [line.split("startup: rendering ", 1)[1].rsplit(" after ", 1)[0].strip()
                 for line in self.lines if "startup: rendering" in line]
        return "; ".join(modes) or "(the host did not say)"

    def processes(self):
        """The host's process ids by role, WebKit's helpers left out."""
        found = {}
        for pid in [self.process.pid] + descendants(self.process.pid):
            kind = desktop_role(pid, self.process.pid)
            if kind != "helpers":
                found.setdefault(kind, []).append(pid)
        return found

    def close(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()


# Where build/bench_bare_window lays out its one field (bench/bare_window.cpp).
BARE_FIELD = {"x": 330, "y": 92, "width": 700, "height": 32}


def run_desktop(binary, env, frames, arrivals, port, rounds, xvfb_pid, box=None, tag="desktop"):
    box = box or field_box(env)
    window = Window(binary, env)
    try:
        x = window.x + int(box["x"] + box["width"] / 2)
        y = window.y + int(box["y"] + box["height"] / 2)
        frames.wait_quiet(quiet=1.0)
        xdotool(env, "mousemove", str(x), str(y), "click", "1")
        cpu_now = lambda: cpu_by_role(window.process.pid, desktop_role, {"X server": xvfb_pid})  # noqa: E731
        results = [measure_url_round(env, frames, arrivals, port, rate, f"{tag}{n}", cpu_now)
                   for n in range(rounds) for rate in RATES]
        return results, window.rendering()
    finally:
        window.close()


# Where the body type selector's list shows "Raw Text", below the selector:
# the fifth entry of 20 px each.
RAW_TEXT_BELOW = 19 + 4 * 20


def run_code_editor(binary, env, frames, arrivals, port, rounds, xvfb_pid, target="code"):
    """The desktop window with a raw text body: words typed into its code editor, or (target "script") a
    line typed into the pre-request script's editor."""
    boxes = page_boxes(env, "--code-editor")
    window = Window(binary, env)
    try:
        frames.wait_quiet(quiet=1.0)
        click_at(env, window, boxes["bodyTab"])
        frames.wait_quiet()
        click_at(env, window, boxes["bodyType"])
        frames.wait_quiet()
        click_at(env, window, boxes["bodyType"], dx=40, dy=boxes["bodyType"]["height"] + RAW_TEXT_BELOW)
        if target == "script":
            frames.wait_quiet()
            click_at(env, window, boxes["scriptsTab"])
        # The editor loads on first use: a first round, not counted, warms it.
        frames.wait_quiet(quiet=2.0)
        cpu_now = lambda: cpu_by_role(window.process.pid, desktop_role, {"X server": xvfb_pid})  # noqa: E731
        measure_code_round(env, frames, arrivals, port, RATES[0], "warm", cpu_now, window, boxes, target)
        results = [measure_code_round(env, frames, arrivals, port, rate, f"{target}{n}", cpu_now, window, boxes, target)
                   for n in range(rounds) for rate in RATES]
        return results, window.rendering()
    finally:
        window.close()


def run_chromium(env, frames, arrivals, port, rounds, xvfb_pid):
    peer = subprocess.Popen(["node", os.path.join(HERE, "desktop-input-peer.mjs")], env=env, cwd=os.path.join(HERE, ".."),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        json.loads(peer.stdout.readline())
        windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "chromium"], env=env,
                                 capture_output=True, text=True).stdout.split()
        if windows:
            xdotool(env, "windowfocus", "--sync", windows[-1])
        frames.wait_quiet(quiet=1.0)
        cpu_now = lambda: cpu_by_role(peer.pid, chromium_role, {"X server": xvfb_pid})  # noqa: E731

        def page_now():
            peer.stdin.write("metrics\n")
            peer.stdin.flush()
            return json.loads(peer.stdout.readline())["metrics"]

        return [measure_url_round(env, frames, arrivals, port, rate, f"chromium{n}", cpu_now, page_now)
                for n in range(rounds) for rate in RATES]
    finally:
        try:
            peer.stdin.write("quit\n")
            peer.stdin.flush()
            peer.wait(timeout=30)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            peer.kill()


# --- report ---------------------------------------------------------------

def spread(values, unit="ms"):
    values = [value for value in values if value is not None]
    if not values:
        return "-"
    low, mid, high = min(values), statistics.median(values), max(values)
    return f"{mid:6.1f} {unit} ({low:.1f}–{high:.1f})"


def app_total(cpu):
    return sum(value for kind, value in cpu.items() if kind != "X server")


def summarise(title, results):
    print(f"== {title}")
    by_rate = {}
    for rate in RATES:
        rows = [row for row in results if row["rate"] == rate and not row.get("lost")]
        by_rate[rate] = rows
        lost = sum(1 for row in results if row["rate"] == rate and row.get("lost"))
        if lost:
            seen = [row.get("arrived") for row in results if row["rate"] == rate and row.get("lost")]
            print(f"  {rate} keys/s: {lost} round(s) left out, their text did not reach the server (it got {seen})")
        if not rows:
            continue
        print(f"  {rate} keys/s, {len(rows)} rounds of {rows[0]['keys']} keys (median, range):")
        print(f"    key -> frame       {spread([r['key_to_frame'] for r in rows])}   drawn per frame {spread([r['frame_px'] / 1000 for r in rows if r['frame_px']], 'kpx')}")
        print(f"    last key -> settle {spread([r['settle'] for r in rows])}")
        print(f"    Enter -> server    {spread([r['enter'] for r in rows])}   with nothing typed {spread([r['enter_idle'] for r in rows])}")
        kinds = sorted({kind for r in rows for kind in r["cpu"]})
        for kind in kinds:
            print(f"    CPU/key {kind:<14} {spread([r['cpu'].get(kind, 0.0) for r in rows])}")
        print(f"    CPU/key all (app)      {spread([app_total(r['cpu']) for r in rows])}")
        # Rounds of both rates alternate, each ending in a send; the first send
        # loads the response's code editor, whose start the next round shares.
        by_round = ", ".join(f"{app_total(r['cpu']):.1f}" for r in rows)
        print(f"    CPU/key all, by round  {by_round} ms")
        if rows[0].get("page"):
            for name, label in (("TaskDuration", "all tasks"), ("ScriptDuration", "script"), ("RecalcStyleDuration", "style"), ("LayoutDuration", "layout")):
                print(f"    page main thread/key, {label:<9} {spread([r['page'].get(name) for r in rows])}")
    return by_rate


def median_of(rows, pick):
    values = [pick(row) for row in rows if pick(row) is not None]
    return statistics.median(values) if values else None


def compare(desktop, chromium, title="desktop window / chromium"):
    print(f"== {title} (medians), goals")
    for rate in RATES:
        d, c = desktop[rate], chromium[rate]
        if not d or not c:
            continue
        for name, pick, goal in (
            ("key -> frame", lambda r: r["key_to_frame"], f"< {GOAL_FRAME_MS} ms"),
            ("last key -> settle", lambda r: r["settle"], "no backlog"),
            ("Enter -> server", lambda r: r["enter"], "no backlog"),
            ("CPU per key, all", lambda r: app_total(r["cpu"]), f"< {GOAL_CPU_MS} ms"),
        ):
            dv, cv = median_of(d, pick), median_of(c, pick)
            if dv is None or cv is None:
                continue
            ratio = dv / cv if cv else float("inf")
            met = ""
            if name == "key -> frame":
                met = "met" if dv < GOAL_FRAME_MS else "MISSED"
            elif name == "CPU per key, all":
                met = "met" if dv < GOAL_CPU_MS else "MISSED"
            elif name == "Enter -> server":
                idle = median_of(d, lambda r: r["enter_idle"]) or 0
                met = "met" if dv < idle + 50 else "MISSED"
            print(f"  {rate} keys/s {name:<20} {dv:7.1f} ms vs {cv:7.1f} ms   ratio {ratio:5.2f}   goal {goal}: {met}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", type=lambda text: set(text.split(",")),
                        help="a comma-separated list of desktop, code, script, floor, chromium and url "
                             "(the URL field beside the bare page: desktop and floor) (default: all)")
    parser.add_argument("--window-manager", action="store_true",
                        help="announce a window manager on the display, as a desktop session has one")
    options = parser.parse_args()
    if options.only is not None and "url" in options.only:
        options.only |= {"desktop", "floor"}
    binary = os.path.abspath(os.environ.get("KORVANE_BINARY") or os.path.join(options.build, "korvane"))
    if not os.access(binary, os.X_OK):
        sys.exit(f"no program at {binary}; build the target korvane first")

    arrivals = Arrivals()
    server = start_server(arrivals)
    port = server.server_address[1]
    xvfb, display = start_xvfb(dict(os.environ))
    bus, bus_address = start_session_bus(dict(os.environ))
    try:
        frames = Frames(display)
        if options.window_manager:
            window_manager = announce_window_manager(display)  # noqa: F841 (kept open for the run)
        with tempfile.TemporaryDirectory(prefix="korvane-input-", ignore_cleanup_errors=True) as root:
            env = dict(scratch_env(root, display, bus_address), KORVANE_BINARY=binary)
            desktop = code = script = chromium = floor = None
            manager = ", window manager announced" if options.window_manager else ""
            if options.only is None or "desktop" in options.only:
                results, mode = run_desktop(binary, env, frames, arrivals, port, options.rounds, xvfb.pid)
                desktop = summarise(f"desktop window ({mode}{manager})", results)
            if options.only is None or "code" in options.only:
                results, mode = run_code_editor(binary, env, frames, arrivals, port, options.rounds, xvfb.pid)
                code = summarise(f"desktop window, code editor of a raw text body ({mode}{manager})", results)
            if options.only is None or "script" in options.only:
                results, mode = run_code_editor(binary, env, frames, arrivals, port, options.rounds, xvfb.pid, "script")
                script = summarise(f"desktop window, pre-request script's code editor ({mode}{manager})", results)
            bare = os.path.join(os.path.dirname(binary), BARE_WINDOW)
            if (options.only is None or "floor" in options.only) and os.access(bare, os.X_OK):
                results, mode = run_desktop(bare, env, frames, arrivals, port, options.rounds, xvfb.pid, BARE_FIELD, "floor")
                floor = summarise(f"the same host with a bare page: one field, no script bundle ({mode}{manager})", results)
            if options.only is None or "chromium" in options.only:
                chromium = summarise("chromium, page of korvane --serve (--disable-gpu)",
                                     run_chromium(env, frames, arrivals, port, options.rounds, xvfb.pid))
            if desktop and chromium:
                compare(desktop, chromium)
            if desktop and floor:
                compare(desktop, floor, "desktop window / the same host with a bare page (the platform's floor here)")
            if code and desktop:
                compare(code, desktop, "code editor / URL field, both in the desktop window")
            if code and floor:
                compare(code, floor, "code editor / the same host with a bare page (the platform's floor here)")
            if script and floor:
                compare(script, floor, "script editor / the same host with a bare page (the platform's floor here)")
        frames.running = False
    finally:
        server.shutdown()
        stop(bus)
        stop(xvfb)


if __name__ == "__main__":
    main()
