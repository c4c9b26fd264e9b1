#!/usr/bin/env python3
"""The collection runner in the real desktop window against newman: the run
of bench/runner.mjs (1,000 requests in sequence to an instant loopback
server: 100 saved requests, 10 iterations; without scripts and with two
tests each), driven with real input in build/korvane (the WebKitGTK window
and its native bridge, no --serve) on a private Xvfb display, beside
`newman run -n 10` of the same collection in the same run, rounds in turns.

The loopback server, the collections and newman are runner.mjs's own
(bench/runner-desktop-peer.mjs runs them in Node from bench/runner-support.mjs).
Before the window starts, the peer seeds the collections into the scratch
HOME's database and lays the page out in headless chromium at the window's
size to find where to click. Each round then, with xdotool: a right click on
the collection in the sidebar, "Run" in its menu, the Iterations field set
to 10, a click on Run; each step waits until the window has drawn and then
been still (XDamage), and the run until the server has answered the 1,000th
request.

Timed from the outside, as nothing in the program reports a run: from the
Run click (just before xdotool is started to send it) to the server's
answer of the 1,000th request; the page's own work after that answer (the
last notices and the completed view) is not counted. Also printed: from the
first request's arrival to the 1,000th's answer, the frames drawn during
the run, and the CPU time per request of the host and of WebKit's
processes. newman is timed by its own run timings, start to end, as in
runner.mjs.

Goals as in runner.mjs: without scripts at least 3× faster than newman and
under 3 ms per request; with two tests at least 2×.

Usage: bench/runner-desktop.py [--build DIR] [--rounds N] [--without-scripts]
KORVANE_BINARY picks another build of the program. The host's and WebKit's
process ids are printed at the start, for `perf record -g -p PID` during a run.
"""

import argparse
import importlib.util
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, HERE)
from desktop_under_xvfb import start_session_bus, start_xvfb, stop  # noqa: E402
from startup import scratch_env  # noqa: E402

_spec = importlib.util.spec_from_file_location("desktop_input", os.path.join(HERE, "desktop-input.py"))
desktop_input = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(desktop_input)
Frames, Window, xdotool = desktop_input.Frames, desktop_input.Window, desktop_input.xdotool

REQUESTS = 1000
ITERATIONS = 10


class Peer:
    """bench/runner-desktop-peer.mjs: one JSON line in answer to each command."""

    def __init__(self, home):
        self.process = subprocess.Popen(["node", os.path.join(HERE, "runner-desktop-peer.mjs"), home], cwd=ROOT,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.ready = self._reply()

    def _reply(self):
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError(f"the peer ended (code {self.process.wait()})")
        return json.loads(line)

    def ask(self, *words):
        self.process.stdin.write(" ".join(str(word) for word in words) + "\n")
        self.process.stdin.flush()
        return self._reply()

    def close(self):
        try:
            self.process.stdin.write("quit\n")
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()


def settle(frames, since, timeout=10, quiet=0.3):
    """Waits until the window has drawn after `since` and has then been still for `quiet` seconds."""
    deadline = time.monotonic() + timeout
    while frames.last() <= since and time.monotonic() < deadline:
        time.sleep(0.005)
    if frames.last() <= since:
        raise RuntimeError("the window drew nothing after the input")
    frames.wait_quiet(quiet=quiet, timeout=timeout)


def click(env, frames, window, box, button=1, quiet=0.3):
    at = time.monotonic()
    xdotool(env, "mousemove", str(window.x + round(box["x"])), str(window.y + round(box["y"])), "click", str(button))
    settle(frames, at, quiet=quiet)


def run_round(env, frames, window, peer, variant, boxes):
    """Opens the runner on the variant's collection, sets 10 iterations, runs it; answers ms per request."""
    click(env, frames, window, boxes["folder"], button=3)
    # The runner tab's view comes from a chunk of its own: on a loaded machine it can draw after a short
    # stillness, and a click on Iterations before it lands elsewhere (the run then has one iteration).
    click(env, frames, window, boxes["menuRun"], quiet=1.5)
    click(env, frames, window, boxes["iterations"])
    at = time.monotonic()
    # Typed over the selected text: the field puts 1 back in when emptied.
    xdotool(env, "key", "ctrl+a")
    xdotool(env, "type", "--delay", "0", str(ITERATIONS))
    settle(frames, at)
    peer.ask("clear")
    xdotool(env, "mousemove", str(window.x + round(boxes["run"]["x"])), str(window.y + round(boxes["run"]["y"])))
    frames.wait_quiet(quiet=0.3)
    # Taken before xdotool starts: its click lands a few ms later, so the run is, if anything, timed long.
    cpu_before = desktop_input.cpu_by_role(window.process.pid, desktop_input.desktop_role, {})
    clicked = time.monotonic() * 1000
    xdotool(env, "click", "1")
    answered = peer.ask("await", variant, REQUESTS, 600)
    cpu_after = desktop_input.cpu_by_role(window.process.pid, desktop_input.desktop_role, {})
    if answered.get("timeout") or answered["others"]:
        raise RuntimeError(f"the run of {variant} did not answer {REQUESTS} requests of its own: {answered}")
    frames.wait_quiet(quiet=0.5, timeout=20)
    extra = peer.ask("await", variant, REQUESTS + 1, 0)
    if extra["count"] != REQUESTS:
        raise RuntimeError(f"the run of {variant} sent {extra['count']} requests, not {REQUESTS}")
    drawn = frames.between(clicked / 1000, answered["last"] / 1000)
    seconds = (answered["last"] - clicked) / 1000
    return {
        "from_click": (answered["last"] - clicked) / REQUESTS,
        "from_first": (answered["last"] - answered["first"]) / REQUESTS,
        "frames_per_s": len(drawn) / seconds,
        "kpx_per_frame": statistics.median(area for _, area in drawn) / 1000 if drawn else 0,
        "cpu": {kind: (cpu_after[kind] - cpu_before.get(kind, 0.0)) * 1000 / REQUESTS for kind in cpu_after},
    }


def spread(values):
    return f"{statistics.median(values):.2f} ms/request ({min(values):.2f}–{max(values):.2f})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--without-scripts", action="store_true")
    options = parser.parse_args()
    binary = os.path.abspath(os.environ.get("KORVANE_BINARY") or os.path.join(options.build, "korvane"))
    if not os.access(binary, os.X_OK):
        sys.exit(f"no program at {binary}; build the target korvane first")

    xvfb, display = start_xvfb(dict(os.environ))
    bus, bus_address = start_session_bus(dict(os.environ))
    peer = window = frames = None
    try:
        frames = Frames(display)
        with tempfile.TemporaryDirectory(prefix="korvane-runner-desktop-", ignore_cleanup_errors=True) as root:
            env = scratch_env(root, display, bus_address)
            peer = Peer(env["HOME"])
            boxes = peer.ready["boxes"]
            window = Window(binary, env)
            frames.wait_quiet(quiet=1.0)
            print(f"runner in the desktop window ({window.rendering()}): {REQUESTS} sequential requests "
                  f"({REQUESTS // ITERATIONS} × {ITERATIONS} iterations) to {peer.ready['origin']}, {options.rounds} rounds; "
                  f"processes {json.dumps(window.processes())}")
            print("  korvane timed from the Run click to the server's answer of the last request; newman by its own run timings")
            variants = list(boxes)[:1] if options.without_scripts else list(boxes)
            for variant in variants:
                rounds, newman = [], []
                for _ in range(options.rounds):
                    rounds.append(run_round(env, frames, window, peer, variant, boxes[variant]))
                    newman.append(peer.ask("newman", variant)["ms"] / REQUESTS)
                korvane = [row["from_click"] for row in rounds]
                print(peer.ask("report", variant, json.dumps(korvane, separators=(",", ":")), json.dumps(newman, separators=(",", ":")))["line"])
                print(f"    from the first request's arrival to the last's answer: {spread([row['from_first'] for row in rounds])}; "
                      f"frames drawn during the run {statistics.median(row['frames_per_s'] for row in rounds):.1f}/s, "
                      f"{statistics.median(row['kpx_per_frame'] for row in rounds):.0f} kpx each (medians)")
                kinds = sorted({kind for row in rounds for kind in row["cpu"]})
                print("    CPU per request (median): " + ", ".join(
                    f"{kind} {statistics.median(row['cpu'].get(kind, 0.0) for row in rounds):.2f} ms" for kind in kinds))
    finally:
        if frames:
            # Xlib ends the process when its server goes away under a reader.
            frames.running = False
            frames.thread.join()
        if window:
            window.close()
        if peer:
            peer.close()
        stop(bus)
        stop(xvfb)


if __name__ == "__main__":
    main()
