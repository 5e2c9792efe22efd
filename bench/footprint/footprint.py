#!/usr/bin/python3
"""Footprint and stress figures of duruduze-vav, measured against a python3-gi reference app.

Each application runs in a desktop of its own: a private Xvfb display, a private D-Bus session
bus with the StatusNotifierWatcher (ayatana-indicator-application-service) on it, and a
throwaway HOME whose ~/.local/bin/glimmet is the shared fixture tool. The driver plays the
panel over D-Bus: it finds the item through the watcher, reads its label and opens its exported
menu (com.canonical.dbusmenu AboutToShow + Event "opened", and "closed" after), exactly as a host
does.

Both applications are measured in the same run and their phases are interleaved opening by
opening, so a noisy neighbour on the machine weighs on both alike. Every figure is a ratio, a
median or a CPU-time count; nothing here asserts a speed. The exit status is non-zero only when
a figure could not be measured (an application that does not start, or stops answering).

usage: footprint.py [--ours build/duruduze-vav] [--idle-seconds 300] [--openings 1000]
                    [--latency-openings 200] [--settle-seconds 20] [--glx] [--keep]
"""

import argparse
import ctypes
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

try:
    import gi

    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
except (ImportError, ValueError) as error:
    sys.exit(f"footprint: python3-gi is missing ({error}); run scripts/install-deps")

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "glimmet-fixture.sh")
REFERENCE = os.path.join(HERE, "reference_app.py")
SERVICE = "/usr/libexec/ayatana-indicator-application/ayatana-indicator-application-service"
SYSTEM_PYTHON = "/usr/bin/python3"

TITLE = "Zavorido ($1.23 today · $45.60)"  # what the fixture's report gives in the default mode
WATCHER = "org.kde.StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"

START_DEADLINE = 60.0  # launch until the earnings title shows
REFRESH_DEADLINE = 45.0  # one opening until its tool run is counted (the tool timeout is 20 s)
CALL_TIMEOUT_MS = 20000  # one D-Bus call
CLK_TCK = os.sysconf("SC_CLK_TCK")
LIBC = ctypes.CDLL(None, use_errno=True)
MIB = 1024 * 1024


class Failure(Exception):
    """A figure that could not be measured; the message says why."""


def wait_for(what, deadline, probe, interval=0.002):
    """Calls probe() until it returns something true; Failure after `deadline` seconds."""
    end = time.monotonic() + deadline
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"{what} within {deadline:.0f} s")
        time.sleep(interval)


# --- /proc ----------------------------------------------------------------------------------


def proc_stat_fields(pid):
    """The fields of /proc/PID/stat after the command name, which may hold spaces and ')'."""
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    return text[text.rindex(")") + 2 :].split()


def cpu_seconds(pid):
    """User + system CPU time of the whole process, every thread counted, ended ones too. The
    process's CPU-time clock counts nanoseconds; /proc/PID/stat (the fallback) only clock ticks,
    too coarse for a few refreshes."""
    clock = ctypes.c_int()
    if LIBC.clock_getcpuclockid(pid, ctypes.byref(clock)) == 0:
        try:
            return time.clock_gettime_ns(clock.value) / 1e9
        except OSError:
            pass  # gone meanwhile: /proc says so below
    fields = proc_stat_fields(pid)  # fields[0] is the state; utime and stime are 14 and 15
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def status_value(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise Failure(f"no {key} in /proc/{pid}/status")


def children(pid):
    """(pid, state) of every process whose parent is `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            fields = proc_stat_fields(entry)
        except (OSError, ValueError):
            continue  # gone meanwhile
        if int(fields[1]) == pid:
            found.append((int(entry), fields[0]))
    return found


def snapshot(pid):
    return {
        "rss": status_value(pid, "VmRSS") * 1024,
        "anon": status_value(pid, "RssAnon") * 1024,
        "threads": status_value(pid, "Threads"),
        "fds": len(os.listdir(f"/proc/{pid}/fd")),
        "zombies": sum(1 for _, state in children(pid) if state == "Z"),
    }


# --- one private desktop --------------------------------------------------------------------


def read_line(stream, what, deadline=30.0):
    """One line from a child's pipe, or Failure when none comes in time."""
    buf = b""
    end = time.monotonic() + deadline
    while not buf.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise Failure(f"{what}: nothing reported within {deadline:.0f} s")
        chunk = os.read(stream.fileno(), 256)
        if not chunk:
            raise Failure(f"{what} ended before reporting")
        buf += chunk
    return buf.decode().strip()


class Desktop:
    """Xvfb + D-Bus session + StatusNotifierWatcher + one application, in a throwaway HOME."""

    def __init__(self, name, argv, workdir, glx=False):
        self.name = name
        self.argv = argv
        self.glx = glx
        self.dir = os.path.join(workdir, name)
        self.home = os.path.join(self.dir, "home")
        self.procs = []  # started here, stopped in reverse order
        self.app = None
        self.bus = None

    def log(self, what):
        return open(os.path.join(self.dir, what + ".log"), "wb")

    def spawn(self, argv, env=None, **kwargs):
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, **kwargs)
        self.procs.append(proc)
        return proc

    def start(self):
        bindir = os.path.join(self.home, ".local", "bin")
        os.makedirs(bindir)
        for sub in (".config", ".local/share", ".cache"):
            os.makedirs(os.path.join(self.home, sub), exist_ok=True)
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.tool = os.path.join(bindir, "glimmet")
        shutil.copyfile(FIXTURE, self.tool)
        os.chmod(self.tool, 0o755)
        self.counter = self.tool + ".runs"

        # -displayfd: the server picks a free display and reports it once it accepts clients.
        # Without GLX unless asked: GDK's visual probing would otherwise map Mesa's software
        # renderer (libLLVM, some 45 MiB of library pages) into both applications, which says
        # nothing about either of them.
        reader, writer = os.pipe()
        xvfb = ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x800x24"]
        self.spawn(
            xvfb + ["-nolisten", "tcp"] + ([] if self.glx else ["-extension", "GLX"]),
            pass_fds=(writer,),
            stdout=subprocess.DEVNULL,
            stderr=self.log("xvfb"),
        )
        os.close(writer)
        with os.fdopen(reader, "rb", buffering=0) as pipe:
            display = ":" + read_line(pipe, "Xvfb")

        bus = self.spawn(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE,
            stderr=self.log("dbus"),
        )
        address = read_line(bus.stdout, "dbus-daemon")

        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "DISPLAY": display,
            "DBUS_SESSION_BUS_ADDRESS": address,
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
            "LANG": "C.UTF-8",
        }
        self.spawn([SERVICE], env=self.env, stdout=subprocess.DEVNULL, stderr=self.log("service"))
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None,
            None,
        )
        wait_for(
            f"{self.name}: no StatusNotifierWatcher on the bus",
            30,
            lambda: self.call(
                "org.freedesktop.DBus",
                "/org/freedesktop/DBus",
                "org.freedesktop.DBus",
                "NameHasOwner",
                GLib.Variant("(s)", (WATCHER,)),
            )[0],
            interval=0.05,
        )

        self.app = self.spawn(
            self.argv, env=self.env, cwd=self.home, stdout=self.log("app"), stderr=subprocess.STDOUT
        )
        self.item_bus, self.item_path = wait_for(
            f"{self.name}: no status item registered", START_DEADLINE, self.registered_item, 0.05
        )
        self.menu_path = self.item_property("Menu")
        wait_for(
            f'{self.name}: the label never read "{TITLE}"',
            START_DEADLINE,
            lambda: self.item_property("XAyatanaLabel") == TITLE,
            interval=0.05,
        )

    def stop(self):
        if self.bus is not None:
            try:
                self.bus.close_sync(None)
            except GLib.Error:
                pass
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
            if proc.stdout is not None:
                proc.stdout.close()

    # --- D-Bus ---

    def call(self, dest, path, iface, method, args=None):
        self.check_alive()
        reply = self.bus.call_sync(
            dest, path, iface, method, args, None, Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None
        )
        return reply.unpack()

    def registered_item(self):
        self.check_alive()
        (items,) = self.call(
            WATCHER,
            "/StatusNotifierWatcher",
            "org.freedesktop.DBus.Properties",
            "Get",
            GLib.Variant("(ss)", (WATCHER, "RegisteredStatusNotifierItems")),
        )
        if not items:
            return None
        bus, _, path = items[0].partition("/")
        return bus, "/" + path

    def item_property(self, name):
        (value,) = self.call(
            self.item_bus,
            self.item_path,
            "org.freedesktop.DBus.Properties",
            "Get",
            GLib.Variant("(ss)", (ITEM_IFACE, name)),
        )
        return value

    def menu_call(self, method, args):
        return self.call(self.item_bus, self.menu_path, MENU_IFACE, method, args)

    def about_to_show(self):
        self.menu_call("AboutToShow", GLib.Variant("(i)", (0,)))

    def opened(self):
        self.menu_call("Event", GLib.Variant("(isvu)", (0, "opened", GLib.Variant("i", 0), 0)))

    def closed(self):
        self.menu_call("Event", GLib.Variant("(isvu)", (0, "closed", GLib.Variant("i", 0), 0)))

    def layout(self):
        _, root = self.menu_call("GetLayout", GLib.Variant("(iias)", (0, -1, [])))
        return root

    # --- the process ---

    def check_alive(self):
        if self.app is not None and self.app.poll() is not None:
            raise Failure(f"{self.name} exited with status {self.app.returncode}")

    @property
    def pid(self):
        return self.app.pid

    def runs(self):
        try:
            return os.path.getsize(self.counter)
        except FileNotFoundError:
            return 0

    def wait_runs(self, at_least, what):
        wait_for(
            f"{self.name}: {what}: the tool run was not counted",
            REFRESH_DEADLINE,
            lambda: self.check_alive() or self.runs() >= at_least,
        )

    def quiet(self):
        """True once no tool run is in progress (zombies are counted elsewhere)."""
        self.check_alive()
        return not any(state != "Z" for _, state in children(self.pid))


# --- the exported menu ----------------------------------------------------------------------


def visible_children(node):
    return [c for c in node[2] if c[1].get("visible", True)]


def complete_layout(root):
    """The whole menu with the earnings rows filled: both money rows, both four-entry
    submenus and the quit entry last."""
    rows = visible_children(root)
    labels = [c[1].get("label", "") for c in rows]
    submenus = [c for c in rows if c[1].get("children-display") == "submenu"]
    return (
        any(re.match(r"Today:?\s+\$1\.23$", label) for label in labels)
        and any(re.match(r"Lifetime:?\s+\$45\.60$", label) for label in labels)
        and len(submenus) == 2
        and all(len(visible_children(s)) == 4 for s in submenus)
        and labels[-1:] == ["Quit Duruduze Vav"]
    )


# --- the run --------------------------------------------------------------------------------


def settle(desktops, seconds):
    """Lets every run in flight finish, then waits `seconds` more with nothing to do, so that
    threads kept for a while after their work can end."""
    for d in desktops:
        wait_for(f"{d.name}: a tool run still going", REFRESH_DEADLINE, d.quiet, 0.05)
    time.sleep(seconds)


def openings(desktops, count):
    """`count` menu openings of each app, interleaved; each waits until its refresh's tool run
    is counted before the next. Returns (cpu seconds, tool runs) per app over the phase."""
    settle(desktops, 1.0)
    cpu0 = {d.name: cpu_seconds(d.pid) for d in desktops}
    runs0 = {d.name: d.runs() for d in desktops}
    for i in range(count):
        expected = {}
        for d in desktops:
            expected[d.name] = d.runs() + 1
            d.about_to_show()
            d.opened()
        for d in desktops:
            d.wait_runs(expected[d.name], f"opening {i + 1}")
            d.closed()
    settle(desktops, 1.0)
    return {
        d.name: (cpu_seconds(d.pid) - cpu0[d.name], d.runs() - runs0[d.name]) for d in desktops
    }


def layout_latencies(desktops, count):
    """Seconds from sending AboutToShow(0) to a GetLayout reply holding the complete menu, for
    `count` openings of each app; the apps alternate which goes first."""
    times = {d.name: [] for d in desktops}
    for i in range(count):
        order = desktops if i % 2 == 0 else list(reversed(desktops))
        for d in order:
            before = d.runs()
            start = time.perf_counter()
            d.about_to_show()
            while True:
                root = d.layout()
                held = time.perf_counter()  # the reply is here; checking it is our own time
                if complete_layout(root):
                    break
                if held - start > REFRESH_DEADLINE:
                    raise Failure(f"{d.name}: the exported menu never became complete")
            times[d.name].append(held - start)
            d.opened()
            d.wait_runs(before + 1, f"latency opening {i + 1}")
            d.closed()
    return times


def idle_cpu(desktops, seconds):
    settle(desktops, 1.0)
    cpu0 = {d.name: cpu_seconds(d.pid) for d in desktops}
    runs0 = {d.name: d.runs() for d in desktops}
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(min(1.0, max(0.0, end - time.monotonic())))
        for d in desktops:
            d.check_alive()
    return {
        d.name: (cpu_seconds(d.pid) - cpu0[d.name], d.runs() - runs0[d.name]) for d in desktops
    }


# --- the table ------------------------------------------------------------------------------


def mib(n):
    return f"{n / MIB:.2f} MiB"


def signed_mib(n):
    return f"{n / MIB:+.2f} MiB"


def ms(seconds):
    value = seconds * 1000
    digits = 3 if value < 1 else 2 if value < 100 else 0
    return f"{value:.{digits}f} ms"


def ratio(a, b):
    return f"{a / b:.2f}" if b else "—"


def print_table(rows, title):
    widths = [max(len(str(r[i])) for r in rows) for i in range(len(rows[0]))]
    print(title)
    for n, row in enumerate(rows):
        print("  ".join(str(cell).ljust(widths[i]) for i, cell in enumerate(row)).rstrip())
        if n == 0:
            print("  ".join("-" * w for w in widths))


def report(args, results, names):
    ours = "ours" in names
    head = ["figure"] + [("duruduze-vav" if n == "ours" else "reference") for n in names]
    if ours:
        head += ["ours/ref", "goal", "met"]
    rows = [head]

    def row(label, values, text, compare=None, goal=None, met=None):
        cells = [label] + [text(values[n]) for n in names]
        if ours:
            cells += [ratio(values["ours"], values["reference"]) if compare else "—"]
            cells += [goal or "", met(values) if met else ""]
        rows.append(cells)

    r = results
    start = {n: r["start"][n]["rss"] for n in names}
    after = {n: r["after"][n]["rss"] for n in names}
    growth = {n: after[n] - start[n] for n in names}
    cpu = {n: r["openings"][n][0] / max(1, r["openings"][n][1]) for n in names}
    med = {n: statistics.median(r["latency"][n]) for n in names}
    p90 = {n: statistics.quantiles(r["latency"][n], n=10)[-1] for n in names}
    idle = {n: r["idle"][n][0] for n in names}
    yes = lambda ok: "yes" if ok else "no"  # noqa: E731

    # The resident process alone: windows live in a helper process that runs only while needed.
    rss_goal = lambda v: yes(v["ours"] <= 10 * MIB and v["ours"] <= 0.3 * v["reference"])  # noqa: E731
    row("RSS after start", start, mib, True, "≤ 10 MiB, ≤ 0.3", rss_goal)
    row(f"RSS after {args.openings:,} openings", after, mib, True, "≤ 10 MiB, ≤ 0.3", rss_goal)
    row("RSS growth", growth, signed_mib, False, "< 1 MiB", lambda v: yes(v["ours"] < MIB))
    anon_start = {n: r["start"][n]["anon"] for n in names}
    anon_after = {n: r["after"][n]["anon"] for n in names}
    row("  of which anonymous (RssAnon), after start", anon_start, mib, True)
    row(f"  of which anonymous, after {args.openings:,} openings", anon_after, mib, True)
    for key, label in (("fds", "open fds"), ("threads", "threads")):
        values = {n: (r["start"][n][key], r["after"][n][key]) for n in names}
        row(
            f"{label} after start → after openings",
            values,
            lambda v: f"{v[0]} → {v[1]}",
            False,
            "back to start",
            lambda v: yes(v["ours"][1] <= v["ours"][0]),
        )
    zombies = {n: r["after"][n]["zombies"] for n in names}
    row("zombie children after openings", zombies, str, False, "0", lambda v: yes(v["ours"] == 0))
    row("tool runs during the openings", {n: r["openings"][n][1] for n in names}, str)
    cpu_goal = lambda v: yes(v["ours"] <= 0.2 * v["reference"])  # noqa: E731
    row("CPU per refresh", cpu, ms, True, "≤ 0.2", cpu_goal)
    row(f"about-to-show → complete layout, median of {args.latency_openings}", med, ms, True)
    row("  same, 90th percentile", p90, ms, True)
    row(f"CPU in {args.idle_seconds:g} s idle", idle, ms, True)
    row(f"  tool runs in those {args.idle_seconds:g} s", {n: r["idle"][n][1] for n in names}, str)

    cores = os.cpu_count()
    usable = len(os.sched_getaffinity(0))
    print_table(
        rows,
        f"Footprint and stress, one run ({usable} usable of {cores} cores; "
        f"load average {os.getloadavg()[0]:.2f}); goals are reported, not asserted",
    )


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ours", help="the duruduze-vav executable (leave out: reference only)")
    parser.add_argument("--idle-seconds", type=float, default=300, help="idle phase (default 300)")
    parser.add_argument("--openings", type=int, default=1000, help="stress openings (default 1000)")
    parser.add_argument(
        "--latency-openings", type=int, default=200, help="layout-latency openings (default 200)"
    )
    parser.add_argument(
        "--settle-seconds",
        type=float,
        default=20,
        help="quiet time before each memory/fd/thread count (default 20)",
    )
    parser.add_argument("--glx", action="store_true", help="give the displays their GLX extension")
    parser.add_argument("--keep", action="store_true", help="keep the work directory and logs")
    args = parser.parse_args()
    if args.openings < 1 or args.latency_openings < 2 or args.idle_seconds < 0:
        parser.error("need at least 1 opening, 2 latency openings and a non-negative idle time")

    missing = [t for t in ("Xvfb", "dbus-daemon") if shutil.which(t) is None]
    missing += [p for p in (SERVICE, SYSTEM_PYTHON) if not os.access(p, os.X_OK)]
    if missing:
        sys.exit(f"footprint: missing {', '.join(missing)}; run scripts/install-deps")
    apps = [("reference", [SYSTEM_PYTHON, REFERENCE])]
    if args.ours:
        ours = os.path.abspath(args.ours)
        if not os.access(ours, os.X_OK):
            sys.exit(f"footprint: {args.ours} is not built yet")
        apps.insert(0, ("ours", [ours]))

    # Stop cleanly on ^C or a kill, taking the private desktops down with us.
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda *_: sys.exit(130))

    workdir = tempfile.mkdtemp(prefix="dv-footprint.")
    desktops = []
    ok = False
    try:
        results = {}
        for name, argv in apps:
            desktops.append(Desktop(name, argv, workdir, args.glx))
            os.makedirs(desktops[-1].dir)
            desktops[-1].start()
        names = [d.name for d in desktops]
        up = " and ".join(names)
        print(f"footprint: {up} up; settling {args.settle_seconds:g} s", flush=True)
        settle(desktops, args.settle_seconds)
        results["start"] = {d.name: snapshot(d.pid) for d in desktops}
        print(f"footprint: {args.openings} openings each", flush=True)
        results["openings"] = openings(desktops, args.openings)
        settle(desktops, args.settle_seconds)
        results["after"] = {d.name: snapshot(d.pid) for d in desktops}
        print(f"footprint: {args.latency_openings} layout-latency openings each", flush=True)
        results["latency"] = layout_latencies(desktops, args.latency_openings)
        print(f"footprint: {args.idle_seconds:g} s idle", flush=True)
        results["idle"] = idle_cpu(desktops, args.idle_seconds)
        print()
        report(args, results, names)
        ok = True
    except Failure as failure:
        print(f"footprint: {failure}", file=sys.stderr)
    except GLib.Error as error:
        print(f"footprint: D-Bus: {error.message}", file=sys.stderr)
    finally:
        sys.stdout.flush()
        for d in reversed(desktops):
            d.stop()
        if ok and not args.keep:
            shutil.rmtree(workdir, ignore_errors=True)
        else:
            print(f"footprint: logs kept in {workdir}", file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
