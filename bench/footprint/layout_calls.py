#!/usr/bin/python3
"""CPU per bare GetLayout(0, -1, []) call, for duruduze-vav builds beside the floor, in one run.

Every program runs in a private desktop of its own (footprint.py's Desktop), all at once; the
calls are interleaved program by program, no menu is opened and no tool runs meanwhile. Two
rounds of `--calls` calls each; the CPU is the whole process's, every thread counted. Figures are
reported, never asserted.

usage: layout_calls.py NAME=EXECUTABLE [NAME=EXECUTABLE ...] [--floor build/bench/dv-floor]
                       [--calls 4000]
"""

import argparse
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import footprint  # noqa: E402
from footprint import Desktop, GLib  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("builds", nargs="+", metavar="NAME=EXECUTABLE")
    default_floor = os.path.join(HERE, "..", "..", "build", "bench", "dv-floor")
    parser.add_argument("--floor", default=default_floor)
    parser.add_argument("--calls", type=int, default=4000)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dv-layout-calls.")
    programs = [tuple(b.split("=", 1)) for b in args.builds] + [("floor", args.floor)]
    desktops = []
    try:
        for name, path in programs:
            kind = "floor" if name == "floor" else "ours"
            d = Desktop(name, [os.path.abspath(path)], work, kind=kind)
            d.start()
            desktops.append(d)
        footprint.settle(desktops, 2.0)
        get = GLib.Variant("(iias)", (0, -1, []))
        for round_ in (1, 2):
            cpu0 = {d.name: footprint.cpu_seconds(d.pid) for d in desktops}
            for _ in range(args.calls):
                for d in desktops:
                    d.raw_call(d.item_bus, d.menu_path, footprint.MENU_IFACE, "GetLayout", get)
            time.sleep(0.5)
            each = {
                d.name: (footprint.cpu_seconds(d.pid) - cpu0[d.name]) / args.calls
                for d in desktops
            }
            floor = each["floor"]
            figures = ", ".join(
                f"{name} {value * 1e6:.0f} µs ({value / floor:.2f}× the floor)"
                for name, value in each.items()
            )
            print(f"round {round_}: CPU per GetLayout call, {figures}")
    finally:
        for d in desktops:
            d.stop()


if __name__ == "__main__":
    main()
