#!/usr/bin/python3
"""Hostile-load figures of duruduze-vav builds, side by side in one run.

Each phase starts every build in a private desktop of its own (footprint.py's Desktop) whose tool
is this directory's fixture, switched into a hostile mode once the application shows its first
earnings:

- hang: the tool hangs; 200 menu openings follow at once. Peak processes (the application and
  every descendant), threads and open fds over the next 25 s.
- big-status: the status query prints a valid 32 MiB document of nested arrays. RSS before it,
  peak RSS (VmHWM) after three openings' runs, and RSS again after 20 quiet seconds.
- big-report: "Earnings detail…" prints 100 MiB of text. While the report runs and is shown, a
  second connection asks the item for a property every 10 ms: the longest call left unanswered.
  The window's first screen: from the click until the window carries the report's title and then
  answers a _NET_WM_PING (its toolkit's loop is free again, so the text is drawn); and the
  longest ping of the window over the next 5 s. RSS before the click, and after two more such
  reports and one more opening's run.

Figures are reported, never asserted. usage: hardening.py NAME=EXECUTABLE [NAME=EXECUTABLE ...]
"""

import argparse
import os
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import footprint  # noqa: E402
import window_latency  # noqa: E402
from footprint import Desktop, Failure, Gio, GLib  # noqa: E402

HOSTILE = os.path.join(HERE, "glimmet-hostile.sh")
MIB = footprint.MIB


def start(name, argv, workdir, phase):
    d = Desktop(f"{name}-{phase}", argv, workdir)
    os.makedirs(d.dir)
    d.start()
    return d


def set_mode(d, mode):
    with open(d.tool + ".mode", "w") as f:
        f.write(mode)


def descendants(pid):
    """Every process below `pid` (adopted ones included, when the app is their subreaper)."""
    found, frontier = [], [pid]
    while frontier:
        kids = [p for p, _ in footprint.children(frontier.pop())]
        found += kids
        frontier += kids
    return found


def hang_phase(d, openings=200, watch_seconds=25.0):
    set_mode(d, "hang")
    peak = {"processes": 0, "threads": 0, "fds": 0}

    def sample():
        try:
            procs = [d.pid] + descendants(d.pid)
            peak["processes"] = max(peak["processes"], len(procs))
            peak["threads"] = max(peak["threads"], footprint.status_value(d.pid, "Threads"))
            peak["fds"] = max(peak["fds"], len(os.listdir(f"/proc/{d.pid}/fd")))
        except (OSError, Failure):
            pass

    for _ in range(openings):
        d.about_to_show()
        d.opened()
        sample()
    end = time.monotonic() + watch_seconds
    while time.monotonic() < end:
        sample()
        time.sleep(0.1)
    set_mode(d, "plain")
    return peak


def big_status_phase(d, settle_seconds=20.0):
    """The decode follows the run, so the peak (VmHWM, the process's high-water mark) is read
    at the end, with the settled size."""
    idle = footprint.status_value(d.pid, "VmRSS") * 1024
    set_mode(d, "big-status")
    for _ in range(3):  # the allocator may take the first huge block back and keep later ones
        before = d.runs()
        d.about_to_show()
        d.opened()
        d.wait_runs(before + 1, "the 32 MiB status run")
        footprint.wait_for(f"{d.name}: a run still going", 60, d.quiet, 0.05)
    set_mode(d, "plain")
    time.sleep(settle_seconds)
    return (
        idle,
        footprint.status_value(d.pid, "VmHWM") * 1024,
        footprint.status_value(d.pid, "VmRSS") * 1024,
    )


def tools_running(d):
    """Whether a tool run is under way: a child of the application other than its window helper."""
    d.check_alive()
    for pid, state in footprint.children(d.pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                helper = f.read().startswith("duruduze-vav")
        except OSError:
            continue
        if state != "Z" and not helper:
            return True
    return False


def big_report_phase(d, xlib):
    idle = footprint.status_value(d.pid, "VmRSS") * 1024
    set_mode(d, "big-report")
    longest = [0.0]
    stop = threading.Event()
    bus = Gio.DBusConnection.new_for_address_sync(
        d.env["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None,
        None,
    )

    def ping():
        while not stop.is_set():
            t0 = time.perf_counter()
            try:
                bus.call_sync(
                    d.item_bus,
                    d.item_path,
                    "org.freedesktop.DBus.Properties",
                    "Get",
                    GLib.Variant("(ss)", (footprint.ITEM_IFACE, "Status")),
                    None,
                    Gio.DBusCallFlags.NONE,
                    120000,
                    None,
                )
            except GLib.Error:
                pass
            longest[0] = max(longest[0], time.perf_counter() - t0)
            time.sleep(0.01)

    watch = window_latency.XWatch(xlib, d.env["DISPLAY"])
    pinger = threading.Thread(target=ping, daemon=True)
    pinger.start()
    try:
        watch.drain()
        clicked = window_latency.click(d, window_latency.REPORT_ROW)
        window, _ = watch.wait(window_latency.MAP_NOTIFY)
        watch.watch_properties(window)
        watch.wait_name(window, "Zavorido \u2014 earnings")
        watch.ping(window)
        first_screen = time.perf_counter() - clicked
        slowest_ping = 0.0
        end = time.monotonic() + 5.0  # the window is filled and shown; both must still answer
        while time.monotonic() < end:
            slowest_ping = max(slowest_ping, watch.ping(window))
            time.sleep(0.05)
    finally:
        stop.set()
        pinger.join(130)
        watch.close()
        bus.close_sync(None)
    for _ in range(2):
        window_latency.click(d, window_latency.REPORT_ROW)
        time.sleep(0.3)  # the run starts at the click; the fixture takes longer than this to print
        footprint.wait_for(f"{d.name}: a report still running", 120, lambda: not tools_running(d))
        time.sleep(1.0)
    set_mode(d, "plain")
    # One refresh after the reports, as the goal is stated: back near idle within one refresh.
    before = d.runs()
    d.about_to_show()
    d.opened()
    d.wait_runs(before + 1, "the refresh after the report")
    time.sleep(2.0)  # the run ends and is applied (the window helper is a child too, so no quiet)
    after = footprint.status_value(d.pid, "VmRSS") * 1024
    return longest[0], first_screen, slowest_ping, idle, after


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("builds", nargs="+", help="NAME=EXECUTABLE")
    args = parser.parse_args()
    builds = []
    for pair in args.builds:
        name, _, exe = pair.partition("=")
        if not exe or not os.access(exe, os.X_OK):
            parser.error(f"{pair}: not NAME=EXECUTABLE of a built executable")
        builds.append((name, [os.path.abspath(exe)]))
    window_latency.EVENT_DEADLINE = 300.0  # a frozen build takes its time; that is the figure
    xlib = window_latency.load_xlib()
    workdir = tempfile.mkdtemp(prefix="dv-hardening.")
    # The hostile modes in front of the plain fixture; the mode file next to the tool picks one.
    tool = os.path.join(workdir, "glimmet")
    with open(tool, "w") as out:
        for part in (HOSTILE, footprint.FIXTURE):
            with open(part) as f:
                out.write(f.read())
    footprint.FIXTURE = tool
    results = {name: {} for name, _ in builds}
    ok = False
    try:
        for phase, run in (
            ("hang", lambda d: hang_phase(d)),
            ("big-status", lambda d: big_status_phase(d)),
            ("big-report", lambda d: big_report_phase(d, xlib)),
        ):
            for name, argv in builds:
                print(f"hardening: {name}: {phase}", file=sys.stderr, flush=True)
                d = start(name, argv, workdir, phase)
                try:
                    results[name][phase] = run(d)
                finally:
                    d.stop()
        print("Hostile load, one run")
        for name, _ in builds:
            r = results[name]
            h = r["hang"]
            print(f"  {name}:")
            print(
                f"    200 openings against a hung tool: peak {h['processes']} processes, "
                f"{h['threads']} threads, {h['fds']} fds"
            )
            idle, peak, settled = r["big-status"]
            print(
                f"    32 MiB status document, three runs: RSS {idle / MIB:.1f} MiB before, peak "
                f"{peak / MIB:.1f} MiB, {settled / MIB:.1f} MiB 20 s later"
            )
            longest, first, slowest, idle, after = r["big-report"]
            print(
                f"    100 MiB report: longest unanswered item call {footprint.ms(longest)}; "
                f"click → first screen {footprint.ms(first)}, then the window's slowest "
                f"ping {footprint.ms(slowest)}; RSS {idle / MIB:.1f} MiB before, "
                f"{after / MIB:.1f} MiB after three such reports and one more refresh"
            )
        ok = True
    except Failure as failure:
        print(f"hardening: {failure}", file=sys.stderr)
    finally:
        status = footprint.end_run("hardening", workdir, ok)
    return status


if __name__ == "__main__":
    sys.exit(main())
