#!/usr/bin/python3
"""Resident memory of duruduze-vav builds at idle and after report windows, side by side.

Each build runs in a private desktop of its own (footprint.py's Desktop). A sample launches it,
lets the start-up runs finish and settles, then reads the resident process's memory ("idle");
opens the menu once as a panel does; clicks "Earnings detail…" and closes the window again
`--windows` times, waits for the window process to go (it stays 30 s after its last window) and
settles again ("after windows"). Builds are interleaved sample by sample; medians only, nothing
is asserted. Also says which libraries of ICU, if any, the process has mapped.

usage: resident_rss.py [--samples 3] [--windows 5] [--settle-seconds 20] NAME=EXECUTABLE ...
(ratios are each build's figure over the last build's)
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import footprint  # noqa: E402
import window_latency  # noqa: E402
from footprint import Failure  # noqa: E402

HELPER_GONE_DEADLINE = 90.0


def memory(pid):
    """VmRSS and RssAnon from /proc/PID/status and Pss from smaps_rollup, in bytes."""
    figures = {
        "rss": footprint.status_value(pid, "VmRSS") * 1024,
        "anon": footprint.status_value(pid, "RssAnon") * 1024,
    }
    with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as rollup:
        for line in rollup:
            if line.startswith("Pss:"):
                figures["pss"] = int(line.split()[1]) * 1024
    return figures


def icu_mapped(pid):
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as maps:
        names = {os.path.basename(line.split()[-1]) for line in maps if "libicu" in line}
    return sorted(names)


def helper_gone(desktop):
    desktop.check_alive()
    return window_latency.helper_rss(desktop) is None


def no_run(desktop):
    """True once no tool run is going: no live child but the window process."""
    desktop.check_alive()
    for pid, state in footprint.children(desktop.pid):
        try:
            exe = os.path.basename(os.readlink(f"/proc/{pid}/exe"))
        except OSError:
            continue
        if state != "Z" and not exe.startswith("duruduze-vav-"):
            return False
    return True


def report_window(desktop, watch):
    """Click, wait for the window and for its report to finish, close the window again. Closed
    while its report still runs, a window comes back when the report ends, and its process never
    idles: this measures memory, not that."""
    watch.drain()
    window_latency.click(desktop, window_latency.REPORT_ROW)
    window, _ = watch.wait(window_latency.MAP_NOTIFY)
    footprint.wait_for(f"{desktop.name}: the report never finished", 30, lambda: no_run(desktop), 0.05)
    time.sleep(0.5)
    watch.ask_to_close(window)
    watch.wait(window_latency.UNMAP_NOTIFY, window)


def sample(name, argv, workdir, n, args, xlib):
    d = footprint.Desktop(f"{name}-{n}", argv, workdir)
    os.makedirs(d.dir)
    d.start()
    watch = window_latency.XWatch(xlib, d.env["DISPLAY"])
    try:
        footprint.settle([d], args.settle_seconds)
        idle = memory(d.pid)
        d.about_to_show()
        d.opened()
        d.closed()
        for _ in range(args.windows):
            report_window(d, watch)
        footprint.wait_for(
            f"{name}: the window process did not go", HELPER_GONE_DEADLINE, lambda: helper_gone(d), 0.2
        )
        footprint.settle([d], args.settle_seconds)
        after = memory(d.pid)
        return idle, after, icu_mapped(d.pid)
    finally:
        watch.close()
        d.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--samples", type=int, default=3, help="launches of each build")
    parser.add_argument("--windows", type=int, default=5, help="report windows per launch")
    parser.add_argument("--settle-seconds", type=float, default=20, help="quiet time before a reading")
    parser.add_argument("builds", nargs="+", help="NAME=EXECUTABLE")
    args = parser.parse_args()
    builds = []
    for pair in args.builds:
        name, _, exe = pair.partition("=")
        if not exe or not os.access(exe, os.X_OK):
            parser.error(f"{pair}: not NAME=EXECUTABLE of a built executable")
        builds.append((name, [os.path.abspath(exe)]))

    xlib = window_latency.load_xlib()
    workdir = tempfile.mkdtemp(prefix="dv-resident-rss.")
    results = {name: {"idle": [], "after": [], "icu": []} for name, _ in builds}
    ok = False
    try:
        for n in range(args.samples):
            for name, argv in builds:
                idle, after, icu = sample(name, argv, workdir, n, args, xlib)
                results[name]["idle"].append(idle)
                results[name]["after"].append(after)
                results[name]["icu"] = icu
            print(f"resident-rss: sample {n + 1} of {args.samples}", file=sys.stderr, flush=True)

        def median(name, when, key):
            return statistics.median(r[key] for r in results[name][when])

        print(
            f"Resident process memory, medians of {args.samples} launches (one run, interleaved); "
            f"'after windows': {args.windows} report windows opened and closed, window process gone"
        )
        # Each build beside the last one named (the one compared with), as a ratio.
        last = builds[-1][0]
        others = [name for name, _ in builds[:-1]]
        width = max(14, *(len(name) + 2 for name, _ in builds))
        header = f"{'figure':<26}" + "".join(f"{name:>{width}}" for name, _ in builds)
        header += "".join(f"{name + '/' + last:>{max(width, len(name) + len(last) + 3)}}" for name in others)
        print(header)
        for when, label in (("idle", "idle"), ("after", "after windows")):
            for key, what in (("rss", "RSS"), ("pss", "PSS"), ("anon", "anonymous")):
                values = {name: median(name, when, key) for name, _ in builds}
                line = f"{what + ' ' + label:<26}"
                line += "".join(f"{footprint.mib(values[name]):>{width}}" for name, _ in builds)
                line += "".join(
                    f"{values[name] / values[last]:>{max(width, len(name) + len(last) + 3)}.3f}"
                    for name in others
                )
                print(line)
        for name, _ in builds:
            print(f"  {name}: ICU mapped: {', '.join(results[name]['icu']) or 'none'}")
        ok = True
    except Failure as failure:
        print(f"resident-rss: {failure}", file=sys.stderr)
    finally:
        status = footprint.end_run("resident-rss", workdir, ok)
    return status


if __name__ == "__main__":
    sys.exit(main())
