#!/usr/bin/python3
"""Large calls from another client on the session bus, and the menu's healthy latency, for
duruduze-vav builds side by side in one run.

Every build runs in a private desktop of its own (footprint.py's Desktop), all at once:

- healthy: menu openings interleaved build by build (AboutToShow(0) until a GetLayout reply
  holds the complete menu, then "opened"; footprint.py's layout latency), and bare
  GetLayout(0, -1, []) round trips, interleaved the same way. Medians, and each build's ratio to
  the first build named.
- bounds: calls at the bounds the application keeps (1,000 ids, events or property names;
  names of 512 bytes), measured as below: these are served.
- hostile: each of a few oversized calls (100,000 ids, events or property names; an 8 MiB
  property name) sent once, while a second connection asks the item for a property every 10 ms.
  The call's reply time and whether it was refused, the longest property call left unanswered
  meanwhile (how long the main loop was held), and RSS before the calls, after them and 10 s
  later; or that the application exited.

Figures are reported, never asserted. usage: bus_calls.py NAME=EXECUTABLE [NAME=EXECUTABLE ...]
                                                   [--openings 200] [--layouts 2000]
"""

import argparse
import os
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import footprint  # noqa: E402
from footprint import Desktop, Failure, Gio, GLib  # noqa: E402

MIB = footprint.MIB
MENU = footprint.MENU_IFACE
MANY = 100000
BIG = 8 * MIB


def hostile_calls():
    """(what, interface on the menu, method, arguments) of each oversized call."""
    return [
        ("AboutToShowGroup, 100,000 ids", "AboutToShowGroup",
         GLib.Variant("(ai)", ([i % 3 for i in range(MANY)],))),
        ("GetLayout, one 8 MiB property name", "GetLayout",
         GLib.Variant("(iias)", (0, -1, ["x" * BIG]))),
        ("EventGroup, 100,000 events", "EventGroup",
         GLib.Variant("(a(isvu))", ([(0, "hovered", GLib.Variant("i", 0), 0)] * MANY,))),
        ("GetLayout, 100,000 property names", "GetLayout",
         GLib.Variant("(iias)", (0, -1, ["label"] * MANY))),
    ]


def bound_calls():
    """Calls at the bounds the application keeps, which it serves."""
    bound = 1000
    return [
        ("AboutToShowGroup, 1,000 ids", "AboutToShowGroup",
         GLib.Variant("(ai)", ([i % 3 for i in range(bound)],))),
        ("GetLayout, 1,000 times the same property name", "GetLayout",
         GLib.Variant("(iias)", (0, -1, ["label"] * bound))),
        ("GetLayout, 1,000 names of 512 bytes", "GetLayout",
         GLib.Variant("(iias)", (0, -1, [f"{i:0512d}" for i in range(bound)]))),
        ("EventGroup, 1,000 events", "EventGroup",
         GLib.Variant("(a(isvu))", ([(0, "hovered", GLib.Variant("i", 0), 0)] * bound,))),
        ("GetGroupProperties, 1,000 ids and 1,000 names", "GetGroupProperties",
         GLib.Variant("(aias)", ([i % 40 for i in range(bound)], ["label"] * bound))),
    ]


def connect(d):
    return Gio.DBusConnection.new_for_address_sync(
        d.env["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None,
        None,
    )


def layout_round_trips(desktops, count):
    times = {d.name: [] for d in desktops}
    for i in range(count):
        order = desktops if i % 2 == 0 else list(reversed(desktops))
        for d in order:
            start = time.perf_counter()
            d.layout()
            times[d.name].append(time.perf_counter() - start)
    return times


def rss(d):
    """Bytes resident, or None once the application has exited."""
    if d.app.poll() is not None:
        return None
    return footprint.status_value(d.pid, "VmRSS") * 1024


def hostile(d, calls):
    """Per call: (reply seconds, refused, longest unanswered property call); and RSS figures."""
    pinger_bus = connect(d)
    caller_bus = connect(d)
    longest = [0.0]
    stop = threading.Event()

    def ping():
        while not stop.is_set():
            t0 = time.perf_counter()
            try:
                pinger_bus.call_sync(
                    d.item_bus, d.item_path, "org.freedesktop.DBus.Properties", "Get",
                    GLib.Variant("(ss)", (footprint.ITEM_IFACE, "Status")), None,
                    Gio.DBusCallFlags.NONE, 120000, None)
            except GLib.Error:
                pass
            longest[0] = max(longest[0], time.perf_counter() - t0)
            time.sleep(0.01)

    footprint.settle([d], 1.0)
    rss_before = rss(d)
    results = []
    try:
        for what, method, arguments in calls:
            stop.clear()
            longest[0] = 0.0
            pinger = threading.Thread(target=ping, daemon=True)
            pinger.start()
            time.sleep(0.2)
            t0 = time.perf_counter()
            refused = False
            try:
                caller_bus.call_sync(d.item_bus, d.menu_path, MENU, method, arguments, None,
                                     Gio.DBusCallFlags.NONE, 120000, None)
            except GLib.Error as error:
                refused = "LimitsExceeded" in error.message
            reply = time.perf_counter() - t0
            time.sleep(0.3)
            stop.set()
            pinger.join(130)
            if d.app.poll() is not None:
                # A figure too: the build did not survive the call.
                results.append((what, reply, refused, longest[0], d.app.returncode))
                return results, None
            results.append((what, reply, refused, longest[0], None))
        rss_after = rss(d)
        time.sleep(10)
        rss_later = rss(d)
    finally:
        pinger_bus.close_sync(None)
        caller_bus.close_sync(None)
    return results, (rss_before, rss_after, rss_later)


def report_calls(desktops, table):
    for d in desktops:
        results, rss = table[d.name]
        print(f"  {d.name}:")
        for what, reply, refused, longest, exited in results:
            print(
                f"    {what}: reply {footprint.ms(reply)} "
                f"({'refused' if refused else 'served'}), longest unanswered item call "
                f"{footprint.ms(longest)}"
                + ("" if exited is None else f"; the application exited ({exited})")
            )
        if rss is not None:
            shown = ["gone" if n is None else f"{n / MIB:.1f} MiB" for n in rss]
            print(f"    RSS {shown[0]} before, {shown[1]} after, {shown[2]} 10 s later")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("builds", nargs="+", help="NAME=EXECUTABLE")
    parser.add_argument("--openings", type=int, default=200, help="menu openings (default 200)")
    parser.add_argument("--layouts", type=int, default=2000, help="GetLayout calls (default 2000)")
    args = parser.parse_args()
    builds = []
    for pair in args.builds:
        name, _, exe = pair.partition("=")
        if not exe or not os.access(exe, os.X_OK):
            parser.error(f"{pair}: not NAME=EXECUTABLE of a built executable")
        builds.append((name, [os.path.abspath(exe)]))
    workdir = tempfile.mkdtemp(prefix="dv-bus-calls.")
    desktops = []
    ok = False
    try:
        for name, argv in builds:
            d = Desktop(name, argv, workdir)
            os.makedirs(d.dir)
            desktops.append(d)
            d.start()
        footprint.settle(desktops, 2.0)
        print("bus_calls: healthy openings", file=sys.stderr, flush=True)
        openings = footprint.layout_latencies(desktops, args.openings)
        layouts = layout_round_trips(desktops, args.layouts)
        print("bus_calls: hostile calls", file=sys.stderr, flush=True)
        bound_results = {d.name: hostile(d, bound_calls()) for d in desktops}
        hostile_results = {d.name: hostile(d, hostile_calls()) for d in desktops}

        first = desktops[0].name
        print("Healthy path, one run, builds interleaved (median; ratio to " + first + ")")
        for label, times in (
            (f"menu opening, {args.openings} each", openings),
            (f"GetLayout round trip, {args.layouts} each", layouts),
        ):
            base = statistics.median(times[first])
            cells = [
                f"{d.name} {footprint.ms(statistics.median(times[d.name]))} "
                f"({footprint.ratio(statistics.median(times[d.name]), base)})"
                for d in desktops
            ]
            print(f"  {label}: " + ", ".join(cells))
        for title, table in (
            ("Calls at the bounds, from another client", bound_results),
            ("Oversized calls from another client", hostile_results),
        ):
            print(title)
            report_calls(desktops, table)
        ok = True
    except Failure as failure:
        print(f"bus_calls: {failure}", file=sys.stderr)
    except GLib.Error as error:
        print(f"bus_calls: D-Bus: {error.message}", file=sys.stderr)
    finally:
        sys.stdout.flush()
        for d in reversed(desktops):
            d.stop()
        status = footprint.end_run("bus_calls", workdir, ok)
    return status


if __name__ == "__main__":
    sys.exit(main())
