#!/usr/bin/env python3
"""The cost of one host call through the desktop bridge, beside the test
transport, in one run.

Desktop half: build/bench/bridge_bench opens a real window of the desktop
host on a private Xvfb display and runs a page loop of awaited `invoke` calls
through the web-view bridge. Transport half: bench/bridge-chromium.mjs runs
the same loop in Debian's chromium against `build/korvane --serve`. Three
commands: `plugin:app|version` (answered on the main thread: the bridge
alone), `plugin:sql|select` of `SELECT 1` (the SQL service's connection
thread) and `execute_request` of a GET to a loopback server this script
runs (the dispatcher's task on a worker). For each it prints calls/s, ms per
call, the host's CPU time per 1,000 calls and the ratio bridge/transport,
then the host's CPU over a few seconds with no calls.

Usage: bench/bridge.py [--build DIR] [--calls N] [--runs R]
"""

import argparse
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from desktop_under_xvfb import start_session_bus, start_xvfb, stop, wait_unmounted  # noqa: E402


class Answer(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    body = b'{"ok":true,"text":"a short answer"}'

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(self.body)))
        self.end_headers()
        self.wfile.write(self.body)

    def log_message(self, *args):
        pass


def scratch_env(root):
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "home/.config"), ("XDG_DATA_HOME", "home/.local/share"),
                      ("XDG_CACHE_HOME", "home/.cache"), ("XDG_STATE_HOME", "home/.local/state"),
                      ("XDG_RUNTIME_DIR", "runtime")):
        env[name] = os.path.join(root, sub)
        os.makedirs(env[name], exist_ok=True)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    env["TMPDIR"] = root
    return env


def desktop_half(build, calls, url):
    root = tempfile.mkdtemp(prefix="korvane-bridge-bench-")
    try:
        env = scratch_env(root)
        server, display = start_xvfb(env)
        bus, address = start_session_bus(env)
        try:
            run_env = dict(env, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=address, GTK_A11Y="none")
            out = subprocess.run([os.path.join(build, "bench", "bridge_bench"), str(calls), url], env=run_env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=600, check=True)
            return json.loads(out.stdout.strip().splitlines()[-1])
        finally:
            stop(bus)
            stop(server)
            wait_unmounted(env["XDG_RUNTIME_DIR"])
    finally:
        shutil.rmtree(root, ignore_errors=True)


def transport_half(build, calls, url):
    env = dict(os.environ, KORVANE_BINARY=os.path.join(build, "korvane"))
    out = subprocess.run(["node", os.path.join(ROOT, "bench", "bridge-chromium.mjs"), str(calls), url], env=env, cwd=ROOT,
                         stdout=subprocess.PIPE, text=True, timeout=600, check=True)
    return json.loads(out.stdout.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    build = os.path.abspath(options.build)

    loopback = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Answer)
    threading.Thread(target=loopback.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{loopback.server_address[1]}/small"

    print(f"{options.calls} awaited invoke calls per command, {options.runs} runs; "
          "bridge: desktop window under Xvfb; transport: chromium over korvane --serve")
    header = f"{'':44}{'':>11}{'calls/s':>9}{'ms/call':>9}{'host CPU ms/1000':>18}"
    for run in range(1, options.runs + 1):
        # Taking turns: a change in the machine's load hits both halves alike.
        desktop = desktop_half(build, options.calls, url)
        transport = transport_half(build, options.calls, url)
        print(f"run {run}")
        print(header)
        for bridge_case, transport_case in zip(desktop["cases"], transport["cases"]):
            per_call = {}
            for label, case in (("bridge", bridge_case), ("transport", transport_case)):
                ms = case["wall_ms"] / case["calls"]
                per_call[label] = ms
                cpu = case["host_cpu_ms"] * 1000 / case["calls"]
                extra = f"   (WebKit's processes {case['webkit_cpu_ms'] * 1000 / case['calls']:.0f} ms/1000)" if "webkit_cpu_ms" in case else ""
                print(f"{bridge_case['name'] if label == 'bridge' else '':44}{label:>11}{1000 / ms:9.0f}{ms:9.3f}{cpu:18.0f}{extra}")
            print(f"{'':44}{'ratio':>11}{'':9}{per_call['bridge'] / per_call['transport']:9.2f}  (bridge / transport)")
        for label, figures in (("bridge", desktop), ("transport", transport)):
            print(f"  idle host CPU, {label}: {figures['idle_host_cpu_ms']:.0f} ms over {figures['idle_seconds']} s")
    loopback.shutdown()


if __name__ == "__main__":
    main()
