#!/usr/bin/env python3
"""Desktop start-up benchmark: how long build/korvane takes from being started
to showing its main window and to dismissing the page's start-up splash, and
how much memory the host and WebKit's child processes hold once booted.

Each run starts the program afresh on a private Xvfb display (and a private
session bus that activates nothing) with a scratch HOME (no web-view storage, no database yet), with KORVANE_STARTUP_TRACE=1 so
the host writes "[korvane-desktop] startup: window shown …" and
"… splash dismissed …" to standard error; times are taken by this script
from the moment it starts the process to the moment each line arrives.
Memory is read from /proc four seconds after the splash is gone (the host
checks every three seconds for freed heap to hand back): resident set
(RSS) and proportional set (PSS, shared pages split between the processes
that map them) of the host, WebKitWebProcess, WebKitNetworkProcess and the
sandbox helpers (bwrap, xdg-dbus-proxy).

Each run also prints how the host drew: GTK's renderer and WebKit's
compositing mode, as the host reports them in its "startup: rendering …"
line (a host too old to say shows what the environment asked for).
With --before PATH every variant runs that build of the program as well,
in turns with this one, so the two sets of figures share the machine's load.
Beside the desktop figures, the same page's boot in Debian's chromium
(headless) against `korvane --serve`: navigation start to splash removed.

Goals: window shown and splash dismissed < 1 s; host + WebKit < 150 MB.

As built, the same host with a bare page (build/bench_bare_window: one text
field, no script bundle, the splash dismissed as ours is, two frames and the
200 ms fade) runs in turns with this build, and the ratio of each figure to
it is printed: the bare page's figures are what WebKit's processes, GTK and
the host cost on this machine before any code of ours runs (--no-floor
leaves it out).

Each run also notes the CPU time each process used up to the splash's
dismissal, and with --timeline the whole start-up as it went: the host's
marks (host ready, page load started, first page file requested, load
committed and finished, first host call, window shown, splash dismissed with
the number of host calls the boot made) and the page's own (scripts
evaluated, interface rendered and its first frame, first contentful
paint), the page's placed from its navigation start, with each process's CPU time when the mark arrived.

With --mappings N each run also prints, per process, the N mapped files
(and anonymous memory) holding the most PSS.

Usage: bench/startup.py [--build DIR] [--runs N] [--before PATH] [--no-chromium] [--no-floor] [--mappings N] [--timeline]
"""

import argparse
import json
import os
import selectors
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from desktop_session import descendants, temporary_environment  # noqa: E402
from desktop_under_xvfb import start_session_bus, start_xvfb, stop  # noqa: E402

# Xvfb has no GPU. As built, the host sees no render node and draws
# without GL; the second variant makes GTK draw through Mesa's software GL
# instead, which is what a host that ignored the missing GPU would do.
VARIANTS = [
    ("as built (no GPU: the host picks its renderer)", {}),
    ("GTK through Mesa's software GL (GSK_RENDERER=gl)", {"GSK_RENDERER": "gl"}),
]

GOAL_MS = 1000
GOAL_MB = 150

# build/bench_bare_window: the program with a bare page in place of ours.
BARE_WINDOW = "bench_bare_window"
FLOOR = "bare page"


def scratch_env(root, display, bus_address):
    env = temporary_environment(root)
    env["DISPLAY"] = display
    env["DBUS_SESSION_BUS_ADDRESS"] = bus_address
    env["GTK_A11Y"] = "none"
    env["KORVANE_STARTUP_TRACE"] = "1"
    return env


def memory_kib(pid):
    """(RSS, PSS) in KiB, or None when the process is gone."""
    try:
        rss = pss = 0
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
        return rss, pss
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return None


def pss_by_mapping(pid):
    """PSS in KiB per mapped file (by base name) and for anonymous memory, or {} when the process is gone."""
    totals = {}
    name = None
    try:
        with open(f"/proc/{pid}/smaps") as smaps:
            for line in smaps:
                fields = line.split()
                if fields and fields[0].endswith(":") and fields[0][0].isupper():
                    if fields[0] == "Pss:":
                        totals[name] = totals.get(name, 0) + int(fields[1])
                else:
                    name = os.path.basename(fields[5]) if len(fields) > 5 else "[anon]"
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return {}
    return totals


def cpu_ms(pid):
    """User + system CPU time in ms, or 0 when the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1000 // os.sysconf("SC_CLK_TCK")
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return 0


def cpu_by_role(host_pid):
    totals = {"host": 0, "web": 0, "network": 0, "helpers": 0}
    for pid in [host_pid] + descendants(host_pid):
        kind = role(pid, host_pid)
        if kind:
            totals[kind] += cpu_ms(pid)
    return totals


def role(pid, host_pid):
    if pid == host_pid:
        return "host"
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            command = cmdline.read().split(b"\0")[0].decode(errors="replace")
    except FileNotFoundError:
        return None
    if command.endswith("WebKitWebProcess"):
        return "web"
    if command.endswith("WebKitNetworkProcess"):
        return "network"
    return "helpers"


def one_run(binary, display, bus_address, timeout, extra_env, mappings=0, timeline=False):
    with tempfile.TemporaryDirectory(prefix="korvane-startup-", ignore_cleanup_errors=True) as root:
        env = dict(scratch_env(root, display, bus_address), **extra_env)
        started = time.monotonic()
        process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        marks = {"rendering": "(not reported) " + " ".join(f"{k}={v}" for k, v in extra_env.items())}
        steps = []
        selector = selectors.DefaultSelector()
        selector.register(process.stderr, selectors.EVENT_READ)
        buffered = b""
        deadline = started + timeout
        while "splash dismissed" not in marks and time.monotonic() < deadline and process.poll() is None:
            if not selector.select(timeout=0.05):
                continue
            chunk = os.read(process.stderr.fileno(), 65536)
            if not chunk:
                break
            now = time.monotonic()
            buffered += chunk
            *lines, buffered = buffered.split(b"\n")
            for line in lines:
                text = line.decode(errors="replace")
                if "startup: " not in text:
                    continue
                what = text.split("startup: ", 1)[1].rsplit(" after ", 1)[0]
                at = (now - started) * 1000
                if what.startswith("rendering "):
                    marks["rendering"] = what[len("rendering "):]
                    what = "host ready"
                if what.startswith("page: "):
                    # "page: <what> <ms since navigation start> ms"
                    name, page_ms = what[len("page: "):].rsplit(" ", 2)[:2]
                    if "page load started" in marks:
                        steps.append((marks["page load started"] + float(page_ms), "page: " + name, None))
                    continue
                steps.append((at, what, cpu_by_role(process.pid)))
                for mark in ("window shown", "splash dismissed", "page load started"):
                    if what.startswith(mark) and mark not in marks:
                        marks[mark] = at
                        if mark == "splash dismissed":
                            marks["cpu"] = steps[-1][2]
        if timeline:
            for at, what, cpu in sorted(steps, key=lambda step: step[0]):
                cells = "  ".join(f"{kind} {cpu[kind]:5d}" for kind in ("host", "web", "network")) if cpu else ""
                print(f"    {at:8.0f} ms  {what:<40}  {cells}")
        # Let the page settle after boot before reading memory.
        time.sleep(4)
        memory = {"host": [0, 0], "web": [0, 0], "network": [0, 0], "helpers": [0, 0]}
        for pid in [process.pid] + descendants(process.pid):
            kind = role(pid, process.pid)
            figures = memory_kib(pid)
            if kind and figures:
                memory[kind][0] += figures[0]
                memory[kind][1] += figures[1]
            if kind in ("host", "web", "network") and mappings:
                largest = sorted(pss_by_mapping(pid).items(), key=lambda item: -item[1])[:mappings]
                print(f"    {kind} PSS by mapping (MB): " + ", ".join(f"{name} {mb(kib):.1f}" for name, kib in largest))
        process.send_signal(signal.SIGTERM)
        try:
            code = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            code = "killed"
        selector.close()
        return marks, memory, code


def mb(kib):
    return kib / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--before", help="another build of korvane to run in turns with this one")
    parser.add_argument("--no-chromium", action="store_true")
    parser.add_argument("--no-floor", action="store_true", help="leave out the same host with a bare page")
    parser.add_argument("--mappings", type=int, default=0, metavar="N",
                        help="also print each process's N largest mappings by PSS")
    parser.add_argument("--timeline", action="store_true", help="also print each run's start-up marks")
    options = parser.parse_args()
    binary = os.path.abspath(os.path.join(options.build, "korvane"))
    builds = [("this build", binary)]
    if options.before:
        builds.append(("before", os.path.abspath(options.before)))
    for _, path in builds:
        if not os.access(path, os.X_OK):
            sys.exit(f"no program at {path}; build the target korvane first")

    # The same host with a bare page, in turns with the builds as built: what
    # WebKit's processes, GTK and the host cost on this machine before any
    # page of ours runs.
    bare = os.path.abspath(os.path.join(options.build, BARE_WINDOW))
    floor = [(FLOOR, bare)] if os.access(bare, os.X_OK) and not options.no_floor else []

    server, display = start_xvfb(dict(os.environ))
    bus, bus_address = start_session_bus(dict(os.environ))
    try:
        for index, (title, extra_env) in enumerate(VARIANTS):
            runs = builds + (floor if index == 0 else [])
            rows = {name: [] for name, _ in runs}
            print(f"== {title}")
            header()
            for run in range(1, options.runs + 1):
                for name, path in runs:
                    row = one_run(path, display, bus_address, options.timeout, extra_env, options.mappings, options.timeline)
                    rows[name].append(row)
                    print_row(f"{run} {name}", row)
            for name, _ in runs:
                print(f"-- {name}")
                report(rows[name])
            if FLOOR in rows:
                compare_with_floor(rows["this build"], rows[FLOOR])
            print()
    finally:
        stop(bus)
        stop(server)
    if not options.no_chromium:
        chromium_boot(binary, options.runs)


def chromium_boot(binary, runs):
    """The same page's boot in chromium against korvane --serve, beside the window's."""
    here = os.path.dirname(os.path.abspath(__file__))
    done = subprocess.run(["node", os.path.join(here, "startup-chromium.mjs"), str(runs)], cwd=os.path.join(here, ".."),
                          env=dict(os.environ, KORVANE_BINARY=binary), capture_output=True, text=True)
    if done.returncode != 0:
        print("== chromium: the page did not boot\n" + done.stderr[-2000:])
        return
    boots = json.loads(done.stdout.strip().splitlines()[-1])["boot_ms"]
    print("== the same page in chromium (headless, korvane --serve): navigation start to splash removed")
    print("  " + ", ".join(f"{value:.0f}" for value in boots) + f" ms; median {statistics.median(boots):.0f} ms   goal < {GOAL_MS} ms")


def header():
    print(f"{'run':>13}  {'window ms':>9}  {'splash ms':>9}  {'host MB':>13}  {'WebProcess MB':>13}  "
          f"{'Network MB':>13}  {'helpers MB':>13}  {'total MB':>13}  {'CPU ms h/w/n':>16}  exit  rendering")
    print(f"{'':>13}  {'':>9}  {'':>9}  " + "  ".join(f"{'RSS / PSS':>13}" for _ in range(5)) + f"  {'to splash gone':>16}")


def print_row(label, row):
    marks, memory, code = row
    total = [sum(figures[i] for figures in memory.values()) for i in (0, 1)]
    cells = [f"{mb(memory[k][0]):6.1f}/{mb(memory[k][1]):6.1f}" for k in ("host", "web", "network", "helpers")]
    cells.append(f"{mb(total[0]):6.1f}/{mb(total[1]):6.1f}")
    window = f"{marks['window shown']:9.0f}" if "window shown" in marks else f"{'-':>9}"
    splash = f"{marks['splash dismissed']:9.0f}" if "splash dismissed" in marks else f"{'-':>9}"
    cpu = marks.get("cpu")
    cpu_cell = f"{cpu['host']}/{cpu['web']}/{cpu['network']}" if cpu else "-"
    print(f"{label:>13}  {window}  {splash}  " + "  ".join(f"{cell:>13}" for cell in cells) + f"  {cpu_cell:>16}  {code}  {marks['rendering']}")


def median(values):
    return statistics.median(values) if values else None


def medians(rows):
    """Window shown, splash dismissed (ms) and PSS over all processes (KiB), medians over the rows."""
    return (median([m["window shown"] for m, _, _ in rows if "window shown" in m]),
            median([m["splash dismissed"] for m, _, _ in rows if "splash dismissed" in m]),
            median([sum(figures[1] for figures in memory.values()) for _, memory, _ in rows]))


def compare_with_floor(ours, floor):
    """Our page against the bare page on the same host, run in turns."""
    print("-- this build / bare page (the platform's floor here: WebKit's processes, GTK, the host, the splash's two frames and fade)")
    for name, mine, base, unit, goal in zip(("window shown", "splash dismissed", "PSS, all processes"),
                                            medians(ours), medians(floor), ("ms", "ms", "MB"),
                                            (GOAL_MS, GOAL_MS, GOAL_MB)):
        if mine is None or base is None:
            continue
        if unit == "MB":
            mine, base = mb(mine), mb(base)
        ratio = mine / base if base else float("inf")
        print(f"  {name:<20} {mine:7.1f} vs {base:7.1f} {unit}   ratio {ratio:4.2f}   ours adds {mine - base:6.1f} {unit}"
              f"   goal < {goal} {unit}: the floor alone {'meets' if base < goal else 'misses'} it")


def report(rows):
    totals = [[sum(figures[i] for figures in memory.values()) for i in (0, 1)] for _, memory, _ in rows]
    window = median([m["window shown"] for m, _, _ in rows if "window shown" in m])
    splash = median([m["splash dismissed"] for m, _, _ in rows if "splash dismissed" in m])
    rss = median([t[0] for t in totals])
    pss = median([t[1] for t in totals])
    print(f"median over {len(rows)} runs (the first run also pays for cold file caches):")
    print(f"  start to window shown      {window:7.0f} ms   goal < {GOAL_MS} ms" if window is not None else "  window never shown")
    if splash is not None:
        print(f"  start to splash dismissed  {splash:7.0f} ms   goal < {GOAL_MS} ms")
    else:
        print("  the page never dismissed its splash (no front end embedded, or it failed to boot)")
    print(f"  memory after boot          {mb(rss):7.1f} MB RSS, {mb(pss):.1f} MB PSS   goal < {GOAL_MB} MB")
    per_process = ", ".join(f"{kind} {mb(median([memory[kind][1] for _, memory, _ in rows])):.1f}"
                            for kind in ("host", "web", "network", "helpers"))
    print(f"  PSS per process (MB)       {per_process}")
    cpus = [m["cpu"] for m, _, _ in rows if "cpu" in m]
    if cpus:
        print("  CPU to splash dismissed    " + ", ".join(f"{kind} {median([cpu[kind] for cpu in cpus]):.0f} ms" for kind in ("host", "web", "network")))


if __name__ == "__main__":
    main()
