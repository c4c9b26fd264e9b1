#!/usr/bin/env python3
"""SQL service benchmark: ROWS single-row inserts, then one ROWS-row select,
through the service and through the sqlite3 shell, in one run.

The service is reached over the test transport of `build/korvane --serve`
when that starts; otherwise (or with --in-process) through the in-process
driver build/bench/sql_bench. Both use a scratch HOME, so no user data is
touched. Usage: bench/sql_bench.py [--build DIR] [--rows N] [--in-process]
"""

import argparse
import http.client
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

CREATE = "CREATE TABLE bench_items (id INTEGER PRIMARY KEY, name TEXT NOT NULL, payload TEXT NOT NULL, n INTEGER NOT NULL)"
INSERT = "INSERT INTO bench_items (id, name, payload, n) VALUES (?, ?, ?, ?)"
SELECT = "SELECT id, name, payload, n FROM bench_items ORDER BY id"
DB_URL = "sqlite:bench.db"


def row(i):
    return [i, f"item {i}", json.dumps({"key": f"value {i}"}, separators=(",", ":")), i * 7]


def scratch_env(root):
    env = dict(os.environ)
    env["HOME"] = os.path.join(root, "home")
    env["XDG_CONFIG_HOME"] = os.path.join(root, "home", ".config")
    env["XDG_DATA_HOME"] = os.path.join(root, "home", ".local", "share")
    env["XDG_CACHE_HOME"] = os.path.join(root, "home", ".cache")
    for folder in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        os.makedirs(env[folder], exist_ok=True)
    return env


class Transport:
    """POST /ipc/invoke of `korvane --serve`, one keep-alive connection."""

    def __init__(self, binary, env):
        self.process = subprocess.Popen([binary, "--serve"], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        line = self._first_line(10)
        banner = json.loads(line)
        parsed = urllib.parse.urlsplit(banner["url"])
        self.token = banner["token"]
        self.host = parsed.netloc
        self.connection = http.client.HTTPConnection(parsed.hostname, parsed.port, timeout=60)

    def _first_line(self, timeout):
        deadline = time.monotonic() + timeout
        os.set_blocking(self.process.stdout.fileno(), False)
        buffer = b""
        while time.monotonic() < deadline:
            if self.process.poll() is not None and not buffer:
                raise RuntimeError(f"korvane --serve exited with {self.process.returncode}")
            chunk = self.process.stdout.read()
            if chunk:
                buffer += chunk
                if b"\n" in buffer:
                    return buffer.split(b"\n", 1)[0].decode()
            time.sleep(0.02)
        raise RuntimeError("korvane --serve printed no address")

    def invoke(self, cmd, args):
        body = json.dumps({"cmd": cmd, "args": args, "window": "main"})
        self.connection.request("POST", "/ipc/invoke", body=body,
                                headers={"X-Korvane-Token": self.token, "Content-Type": "application/json",
                                         "Host": self.host})
        response = self.connection.getresponse()
        answer = json.loads(response.read())
        if response.status != 200 or not answer.get("ok"):
            raise RuntimeError(f"{cmd}: HTTP {response.status} {answer}")
        return answer["value"]

    def close(self):
        self.connection.close()
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def bench_transport(binary, env, rows):
    transport = Transport(binary, env)
    try:
        sql = lambda cmd, args: transport.invoke("plugin:sql|" + cmd, args)
        sql("load", {"db": DB_URL})
        sql("execute", {"db": DB_URL, "query": "DROP TABLE IF EXISTS bench_items", "values": []})
        sql("execute", {"db": DB_URL, "query": CREATE, "values": []})
        start = time.perf_counter()
        for i in range(1, rows + 1):
            sql("execute", {"db": DB_URL, "query": INSERT, "values": row(i)})
        insert_seconds = time.perf_counter() - start
        start = time.perf_counter()
        selected = sql("select", {"db": DB_URL, "query": SELECT, "values": []})
        select_seconds = time.perf_counter() - start
        if len(selected) != rows:
            raise RuntimeError(f"select gave {len(selected)} rows")
        start = time.perf_counter()
        for _ in range(rows):
            sql("select", {"db": DB_URL, "query": "SELECT 1", "values": []})
        select1_seconds = time.perf_counter() - start
        sql("close", {"db": DB_URL})
        return insert_seconds, select_seconds, select1_seconds
    finally:
        transport.close()


def bench_in_process(binary, env, rows):
    out = subprocess.run([binary, str(rows)], env=env, check=True, capture_output=True, text=True).stdout
    figures = json.loads(out)
    if figures["rows"] != rows:
        raise RuntimeError(f"select gave {figures['rows']} rows")
    return figures["insert_seconds"], figures["select_seconds"], figures["select1_seconds"]


def quote(value):
    return str(value) if isinstance(value, int) else "'" + value.replace("'", "''") + "'"


def bench_shell(folder, rows):
    """The same statements, values written as literals, in autocommit mode."""
    database = os.path.join(folder, "shell-bench.db")
    setup = "PRAGMA journal_mode = WAL;\nPRAGMA foreign_keys = ON;\n" + CREATE + ";\n"
    subprocess.run(["sqlite3", database], input=setup, text=True, check=True, capture_output=True)
    inserts = "PRAGMA foreign_keys = ON;\n" + "".join(
        "INSERT INTO bench_items (id, name, payload, n) VALUES (" + ", ".join(quote(v) for v in row(i)) + ");\n"
        for i in range(1, rows + 1))
    start = time.perf_counter()
    subprocess.run(["sqlite3", database], input=inserts, text=True, check=True, capture_output=True)
    insert_seconds = time.perf_counter() - start
    start = time.perf_counter()
    result = subprocess.run(["sqlite3", "-json", database, SELECT], check=True, capture_output=True, text=True)
    select_seconds = time.perf_counter() - start
    if len(json.loads(result.stdout)) != rows:
        raise RuntimeError("the shell's select gave the wrong row count")
    return insert_seconds, select_seconds, None


def main():
    root_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(root_dir, "build"))
    parser.add_argument("--rows", type=int, default=10000)
    parser.add_argument("--in-process", action="store_true", help="skip the HTTP transport")
    options = parser.parse_args()
    if not shutil.which("sqlite3"):
        sys.exit("sql_bench: the sqlite3 shell is not installed")

    scratch = tempfile.mkdtemp(prefix="korvane-sql-bench-")
    try:
        measured = []
        if not options.in_process:
            try:
                measured.append(("korvane --serve (HTTP)",) + bench_transport(os.path.join(options.build, "korvane"), scratch_env(os.path.join(scratch, "serve")), options.rows))
            except (OSError, RuntimeError, ValueError, KeyError) as error:
                print(f"transport not usable ({error}); measuring in-process only", file=sys.stderr)
        driver = os.path.join(options.build, "bench", "sql_bench")
        # The in-process row separates the service's own cost from the transport's.
        if not measured and not os.path.exists(driver):
            sys.exit(f"sql_bench: {driver} is missing; build the sql_bench target first")
        if os.path.exists(driver):
            measured.append(("service in-process",) + bench_in_process(driver, scratch_env(os.path.join(scratch, "inproc")), options.rows))
        shell = ("sqlite3 shell",) + bench_shell(scratch, options.rows)

        print(f"{options.rows} single-row inserts, then one {options.rows}-row select, "
              f"then {options.rows} calls of SELECT 1 (WAL, foreign keys on)")
        print(f"{'':26}{'inserts s':>12}{'inserts/s':>12}{'ms/insert':>11}{'select s':>12}{'ms/SELECT 1':>13}")
        for name, inserts, select, select1 in measured + [shell]:
            one = f"{select1 * 1000 / options.rows:13.3f}" if select1 is not None else f"{'-':>13}"
            print(f"{name:26}{inserts:12.3f}{options.rows / inserts:12.0f}{inserts * 1000 / options.rows:11.3f}{select:12.3f}{one}")
        for name, inserts, select, select1 in measured:
            print(f"ratio {name} / shell: inserts {inserts / shell[1]:.2f}x, select {select / shell[2]:.2f}x")
        for name, inserts, select, select1 in measured:
            print(f"{name}: an insert costs {(inserts - select1) * 1000 / options.rows:.3f} ms more than a SELECT 1 call")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
