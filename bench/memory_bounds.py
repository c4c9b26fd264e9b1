#!/usr/bin/env python3
"""Peak resident memory of `korvane --serve` for large payloads.

Each scenario runs against a fresh host in a scratch HOME, so the peak
(VmHWM of /proc/PID/status) belongs to that scenario alone:

  response 1 GiB     execute_request GET of a 1 GiB body (Content-Length given)
  response 1 GiB ch  the same body chunked, without a length
  response 256 MiB   a body under the response cap, which still succeeds
  read_file 200 MiB  plugin:fs|read_file of 200 MiB of random bytes in HOME
  10 x 64 MiB bodies ten POST /ipc/invoke of 64 MiB each at once (execute_request
                     sending the body to a loopback sink)

It prints the host's resident memory right after start-up, then per scenario
the raw size, the peak, the ratio peak/raw and what the host answered. The
loopback server runs in this process; the host is the only process measured.

Usage: bench/memory_bounds.py [--binary build/korvane] [--only NAME]
"""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MiB = 1 << 20
CHUNK = b"x" * MiB


class Loopback(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(parts.query)
        size = int(query.get("mib", ["1"])[0]) * MiB
        chunked = parts.path == "/chunked"
        self.send_response_only(200)
        self.send_header("Content-Type", "text/plain")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(size))
        self.end_headers()
        try:
            for _ in range(size // MiB):
                if chunked:
                    self.wfile.write(b"%x\r\n" % MiB + CHUNK + b"\r\n")
                else:
                    self.wfile.write(CHUNK)
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
        except OSError:
            # The host stopped reading (its cap); that is the point.
            self.close_connection = True

    def do_POST(self):
        left = int(self.headers.get("Content-Length") or 0)
        while left > 0:
            got = self.rfile.read(min(left, MiB))
            if not got:
                break
            left -= len(got)
        self.send_response_only(204)
        self.send_header("Content-Length", "0")
        self.end_headers()


class LoopbackServer(ThreadingHTTPServer):
    daemon_threads = True


def scratch_env(root):
    env = dict(os.environ)
    for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "home/.config"), ("XDG_DATA_HOME", "home/.local/share"),
                      ("XDG_CACHE_HOME", "home/.cache"), ("XDG_STATE_HOME", "home/.local/state")):
        env[name] = os.path.join(root, sub)
        os.makedirs(env[name], exist_ok=True)
    for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"):
        env.pop(name, None)
    return env


class Host:
    def __init__(self, binary, env):
        self.process = subprocess.Popen([binary, "--serve"], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        banner = json.loads(self.process.stdout.readline())
        self.port = urllib.parse.urlsplit(banner["url"]).port
        self.token = banner["token"]

    def status(self, key):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith(key + ":"):
                    return int(line.split()[1]) * 1024
        return 0

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def head(self, length):
        return ("POST /ipc/invoke HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Korvane-Token: %s\r\n"
                "Content-Type: application/json\r\nConnection: close\r\nContent-Length: %d\r\n\r\n"
                % (self.port, self.token, length)).encode()

    def invoke(self, body, ready=None):
        """Sends one call and reads the answer, keeping only its first and last
        4 KiB, so the client holds little of a large answer."""
        with socket.create_connection(("127.0.0.1", self.port)) as connection:
            if ready is not None:
                ready.wait()
            try:
                connection.sendall(self.head(len(body)))
                connection.sendall(body)
            except OSError:
                # A refusal may arrive before the whole body was taken.
                pass
            first = b""
            last = b""
            total = 0
            while True:
                data = connection.recv(MiB)
                if not data:
                    break
                total += len(data)
                if len(first) < 4096:
                    first += data[:4096 - len(first)]
                last = (last + data)[-4096:]
        status = int(first[9:12]) if first.startswith(b"HTTP/1.1 ") else 0
        return status, first, last, total


def call_body(command, args):
    return json.dumps({"cmd": command, "args": args}, separators=(",", ":")).encode()


def describe_record(status, first, last, total):
    if status != 200:
        return "HTTP %d %s" % (status, first.split(b"\r\n\r\n", 1)[-1][:120].decode(errors="replace"))
    head = first.split(b"\r\n\r\n", 1)[-1]
    if head.startswith(b'{"ok":false'):
        return "rejected: " + head[:160].decode(errors="replace")
    text = head.decode(errors="replace")
    status_field = text.split('"status":', 1)[-1].split(",", 1)[0]
    status_text = text.split('"status_text":"', 1)[-1].split('"', 1)[0]
    tail = last.decode(errors="replace")
    error = tail.rsplit('"error":', 1)[-1].rsplit(',"request_method"', 1)[0] if '"error":' in tail else "?"
    return "%s %s, error %s, answer %d MiB" % (status_field, status_text, error[:120], total // MiB)


def scenario_response(host, loopback_port, mib, path="/big"):
    url = "http://127.0.0.1:%d%s?mib=%d" % (loopback_port, path, mib)
    payload = {"method": "GET", "url": url, "headers": [], "body_type": "none", "timeout_ms": 600000, "ignore_ssl": False}
    return mib * MiB, describe_record(*host.invoke(call_body("execute_request", {"payload": payload})))


def scenario_read_file(host, env, mib):
    path = os.path.join(env["HOME"], "large.bin")
    with open(path, "wb") as file:
        for _ in range(mib):
            file.write(os.urandom(MiB))
    status, first, last, total = host.invoke(call_body("plugin:fs|read_file", {"path": path}))
    head = first.split(b"\r\n\r\n", 1)[-1]
    outcome = ("answer %d MiB, %s…" % (total // MiB, head[:40].decode(errors="replace"))) if status == 200 else "HTTP %d" % status
    os.unlink(path)
    return mib * MiB, outcome


def scenario_concurrent_bodies(host, loopback_port, count, mib):
    url = "http://127.0.0.1:%d/sink" % loopback_port
    frame = call_body("execute_request", {"payload": {"method": "POST", "url": url, "headers": [], "body": "@", "body_type": "raw",
                                                      "timeout_ms": 600000, "ignore_ssl": False}})
    # The whole transport body is exactly `mib` MiB, the transport's own limit.
    body = frame.replace(b'"@"', b'"' + b"y" * (mib * MiB - len(frame) + 1) + b'"')
    assert len(body) == mib * MiB
    ready = threading.Barrier(count)
    outcomes = [None] * count

    def one(index):
        outcomes[index] = host.invoke(body, ready)

    threads = [threading.Thread(target=one, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    tally = {}
    for status, first, last, total in outcomes:
        key = "HTTP %d" % status
        if status == 200:
            head = first.split(b"\r\n\r\n", 1)[-1].decode(errors="replace")
            key += " status " + head.split('"status":', 1)[-1].split(",", 1)[0]
        tally[key] = tally.get(key, 0) + 1
    return count * mib * MiB, ", ".join("%d× %s" % (n, key) for key, n in sorted(tally.items()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=os.environ.get("KORVANE_BINARY", "build/korvane"))
    parser.add_argument("--only", help="run the scenarios whose name contains this text")
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)

    loopback = LoopbackServer(("127.0.0.1", 0), Loopback)
    threading.Thread(target=loopback.serve_forever, daemon=True).start()
    loopback_port = loopback.server_address[1]

    scenarios = [
        ("response 1 GiB", lambda host, env: scenario_response(host, loopback_port, 1024)),
        ("response 1 GiB chunked", lambda host, env: scenario_response(host, loopback_port, 1024, "/chunked")),
        ("response 256 MiB", lambda host, env: scenario_response(host, loopback_port, 256)),
        ("read_file 200 MiB", lambda host, env: scenario_read_file(host, env, 200)),
        ("10 x 64 MiB request bodies", lambda host, env: scenario_concurrent_bodies(host, loopback_port, 10, 64)),
    ]
    print("binary: %s" % binary)
    print("%-28s %10s %11s %7s  %s" % ("scenario", "raw", "peak RSS", "ratio", "answer"))
    for name, run in scenarios:
        if options.only and options.only not in name:
            continue
        root = tempfile.mkdtemp(prefix="korvane-memory-bench-")
        env = scratch_env(root)
        host = Host(binary, env)
        try:
            idle = host.status("VmRSS")
            started = time.monotonic()
            raw, outcome = run(host, env)
            seconds = time.monotonic() - started
            peak = host.status("VmHWM")
            print("%-28s %6d MiB %7d MiB %7.2f  %s (idle %d MiB, %.1f s)"
                  % (name, raw // MiB, peak // MiB, peak / raw, outcome, idle // MiB, seconds), flush=True)
        finally:
            host.stop()
            shutil.rmtree(root, ignore_errors=True)
    loopback.shutdown()


if __name__ == "__main__":
    sys.exit(main())
