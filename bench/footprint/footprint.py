#!/usr/bin/python3
"""Footprint and stress figures of duruduze-vav, beside a python3-gi reference app and a floor.

Each program runs in a desktop of its own: a private Xvfb display, a private D-Bus session
bus with the StatusNotifierWatcher (ayatana-indicator-application-service) on it, and a
throwaway HOME whose ~/.local/bin/glimmet is the shared fixture tool. The driver plays the
panel over D-Bus: it finds the item through the watcher, reads its label and opens its exported
menu (com.canonical.dbusmenu AboutToShow + Event "opened", and "closed" after), exactly as a host
does.

The programs: one or more builds of duruduze-vav (--ours, e.g. this tree and the commit before),
the reference (reference_app.py) and the floor (--floor: bench/floor/floor.c, the same item and
menu in plain C on GLib), which also runs a second time with 25 plain rows instead of the
application's menu (floor-plain, the floor as first measured). All are measured in the same run
and their phases are interleaved opening by opening, so a noisy neighbour on the machine weighs
on all alike. Every figure is a ratio, a median or a count; nothing here asserts a speed. The
exit status is non-zero only when a figure could not be measured (a program that does not
start, or stops answering).

usage: footprint.py [--ours [NAME=]PATH ...] [--floor PATH] [--openings 10000]
                    [--panel-openings 1000] [--latency-openings 200] [--launches 5]
                    [--idle-seconds 60] [--settle-seconds 20] [--glx] [--keep]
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
REPORT_BYTES = 10 * MIB  # each of the two big "Earnings detail…" reports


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


def rollup(pid):
    """Rss, Pss and Anonymous of /proc/PID/smaps_rollup, in bytes."""
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("Rss", "Pss", "Anonymous"):
                values[key] = int(rest.split()[0]) * 1024
    return values


def top_mappings(pid, count=6):
    """The `count` mappings holding the most resident memory, as (name, bytes), the mappings of
    one file (or one kind of anonymous memory) added up."""
    sizes = {}
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+$", fields[0]):
                name = os.path.basename(fields[5]) if len(fields) > 5 else "[anonymous]"
            elif fields[0] == "Rss:":
                sizes[name] = sizes.get(name, 0) + int(fields[1]) * 1024
    return sorted(sizes.items(), key=lambda kv: -kv[1])[:count]


def wakeups(pid):
    """Context switches of each live thread, by thread id: each one is the thread waking up
    (or being put off the CPU)."""
    counts = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                counts[task] = sum(
                    int(line.split()[1])
                    for line in f
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"))
                )
        except OSError:
            pass  # ended meanwhile
    return counts


def wakeups_since(pid, before):
    """Context switches since `before` (a wakeups() result) of the threads alive now; a thread
    that ended meanwhile takes its own with it."""
    now = wakeups(pid)
    return sum(count - before.get(task, 0) for task, count in now.items())


def snapshot(pid):
    memory = rollup(pid)
    return {
        "rss": status_value(pid, "VmRSS") * 1024,
        "pss": memory.get("Pss", 0),
        "anon": memory.get("Anonymous", status_value(pid, "RssAnon") * 1024),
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

    def __init__(self, name, argv, workdir, glx=False, kind="ours"):
        self.name = name
        self.kind = kind  # "ours", "reference", "floor" or "plain floor"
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
        """The desktop, and the program in it showing its earnings title."""
        self.setup()
        self.launch()
        self.ready()

    def setup(self):
        """The desktop, without the program."""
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

        self.registrations = []
        self.bus.signal_subscribe(
            WATCHER,
            WATCHER,
            "StatusNotifierItemRegistered",
            "/StatusNotifierWatcher",
            None,
            Gio.DBusSignalFlags.NONE,
            lambda *_: self.registrations.append(time.perf_counter()),
        )

    def launch(self):
        """Starts the program; seconds from the exec until its item is registered with the
        watcher (when the watcher says so, else when it is first seen there)."""
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        self.registrations.clear()
        start = time.perf_counter()
        self.app = subprocess.Popen(
            self.argv,
            env=self.env,
            cwd=self.home,
            stdin=subprocess.DEVNULL,
            stdout=self.log("app"),
            stderr=subprocess.STDOUT,
        )
        end = start + START_DEADLINE
        seen = None
        while not self.registrations and time.perf_counter() < end:
            context.iteration(False)
            if seen is None and self.registered_item():
                seen = time.perf_counter()
            if seen is not None and time.perf_counter() - seen > 2.0:
                break  # a watcher that does not signal
            time.sleep(0.0005)
        found = self.registrations[0] if self.registrations else seen
        if found is None:
            raise Failure(f"{self.name}: no status item registered within {START_DEADLINE:.0f} s")
        self.item_bus, self.item_path = wait_for(
            f"{self.name}: no status item registered", START_DEADLINE, self.registered_item, 0.005
        )
        return found - start

    def end_app(self, patience=10):
        """Ends the program: SIGTERM, then SIGKILL after `patience` seconds."""
        if self.app.poll() is None:
            self.app.terminate()
            try:
                self.app.wait(patience)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait()
        self.app = None

    def relaunchable(self):
        """Ends the program and waits until the watcher has let its item go."""
        self.end_app()
        wait_for(f"{self.name}: the item stayed registered", 30, lambda: not self.registered_item())

    def ready(self):
        """The program's menu found, and its label reading the earnings title."""
        self.menu_path = self.item_property("Menu")
        wait_for(
            f'{self.name}: the label never read "{TITLE}"',
            START_DEADLINE,
            lambda: self.item_property("XAyatanaLabel") == TITLE,
            interval=0.05,
        )

    def stop(self):
        if self.app is not None:
            self.end_app(5)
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

    def raw_call(self, dest, path, iface, method, args=None):
        """The reply as GDBus hands it over, not yet turned into Python values: timing a call up
        to here leaves the driver's own unpacking out."""
        return self.bus.call_sync(
            dest, path, iface, method, args, None, Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None
        )

    def call(self, dest, path, iface, method, args=None):
        self.check_alive()
        return self.raw_call(dest, path, iface, method, args).unpack()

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

    def clicked(self, item):
        self.menu_call("Event", GLib.Variant("(isvu)", (item, "clicked", GLib.Variant("i", 0), 0)))

    def reports(self):
        try:
            return os.path.getsize(self.counter.replace(".runs", ".reports"))
        except FileNotFoundError:
            return 0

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
        """True once no tool run is in progress (zombies are counted elsewhere; a window
        helper is no tool run)."""
        self.check_alive()
        return not any(state != "Z" and self.is_tool(pid) for pid, state in children(self.pid))

    def is_tool(self, pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                return self.tool.encode() in f.read()
        except OSError:
            return False  # gone meanwhile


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


# How many blocks a phase of openings is cut into: each program's CPU per refresh is also given
# as the median over them and their spread, which shows how much the machine moved the figures
# while the phase ran.
OPENING_BLOCKS = 20


def openings(desktops, count, panel=False):
    """`count` menu openings of each program, interleaved, the programs taking turns going
    first; each waits until its refresh's tool run is counted before the next. The bench's
    opening is AboutToShow and "opened"; a panel's (`panel`) also fetches the whole layout in
    between, as a host does before drawing the menu. Returns (cpu seconds, tool runs, CPU
    seconds per refresh in each of up to OPENING_BLOCKS blocks) per program over the phase."""
    settle(desktops, 1.0)
    cpu0 = {d.name: cpu_seconds(d.pid) for d in desktops}
    runs0 = {d.name: d.runs() for d in desktops}
    blocks = {d.name: [] for d in desktops}
    size = max(1, -(-count // OPENING_BLOCKS))
    done = 0
    while done < count:
        block_cpu = {d.name: cpu_seconds(d.pid) for d in desktops}
        block_runs = {d.name: d.runs() for d in desktops}
        for i in range(done, min(count, done + size)):
            shift = i % len(desktops)
            order = desktops[shift:] + desktops[:shift]
            expected = {}
            for d in order:
                expected[d.name] = d.runs() + 1
                d.about_to_show()
                if panel:
                    d.layout()
                d.opened()
            for d in order:
                d.wait_runs(expected[d.name], f"opening {i + 1}")
                d.closed()
        done = min(count, done + size)
        for d in desktops:
            runs = d.runs() - block_runs[d.name]
            blocks[d.name].append((cpu_seconds(d.pid) - block_cpu[d.name]) / max(1, runs))
    settle(desktops, 1.0)
    return {
        d.name: (cpu_seconds(d.pid) - cpu0[d.name], d.runs() - runs0[d.name], blocks[d.name])
        for d in desktops
    }


def layout_latencies(desktops, count):
    """Seconds from sending AboutToShow(0) to the arrival of a GetLayout reply holding the
    complete menu, for `count` openings of each program; the programs take turns going first.
    The clock stops when GDBus hands the reply over, before the driver unpacks it."""
    times = {d.name: [] for d in desktops}
    show = GLib.Variant("(i)", (0,))
    get = GLib.Variant("(iias)", (0, -1, []))
    for i in range(count):
        shift = i % len(desktops)
        for d in desktops[shift:] + desktops[:shift]:
            d.check_alive()
            before = d.runs()
            start = time.perf_counter()
            d.raw_call(d.item_bus, d.menu_path, MENU_IFACE, "AboutToShow", show)
            while True:
                reply = d.raw_call(d.item_bus, d.menu_path, MENU_IFACE, "GetLayout", get)
                held = time.perf_counter()  # the reply is here; reading it is the driver's time
                if complete_layout(reply.unpack()[1]):
                    break
                if held - start > REFRESH_DEADLINE:
                    raise Failure(f"{d.name}: the exported menu never became complete")
            times[d.name].append(held - start)
            d.opened()
            d.wait_runs(before + 1, f"latency opening {i + 1}")
            d.closed()
    return times


def startups(desktops, launches):
    """Exec → item registered, `launches` times per program, the programs taking turns; the last
    launch is left running, with its earnings title shown."""
    times = {d.name: [] for d in desktops}
    for n in range(launches):
        for d in desktops:
            if d.app is not None:
                d.relaunchable()
            times[d.name].append(d.launch())
    for d in desktops:
        d.ready()
    return times


def idle(desktops, seconds):
    """CPU time and wake-ups of each program while nothing happens for `seconds`."""
    settle(desktops, 1.0)
    cpu0 = {d.name: cpu_seconds(d.pid) for d in desktops}
    wake0 = {d.name: wakeups(d.pid) for d in desktops}
    runs0 = {d.name: d.runs() for d in desktops}
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(min(1.0, max(0.0, end - time.monotonic())))
        for d in desktops:
            d.check_alive()
    return {
        d.name: (
            cpu_seconds(d.pid) - cpu0[d.name],
            wakeups_since(d.pid, wake0[d.name]),
            d.runs() - runs0[d.name],
        )
        for d in desktops
    }


def menu_item(node, label):
    """The id of the visible row labelled `label`, searching submenus."""
    for child in visible_children(node):
        if child[1].get("label") == label:
            return child[0]
        found = menu_item(child, label)
        if found is not None:
            return found
    return None


def big_reports(desktops, settle_seconds):
    """Two 10 MiB "Earnings detail…" reports in each build of ours, one after the other, then one
    refresh: RSS then, and after the settle time. Programs without report windows are left out."""
    ours = [d for d in desktops if d.kind == "ours"]
    line = ("earnings " * 11)[:99] + "\n"
    text = line * (REPORT_BYTES // len(line))
    for d in ours:
        with open(d.tool + ".report", "w") as f:
            f.write(text)
    for _ in range(2):
        expected = {}
        for d in ours:
            item = menu_item(d.layout(), "Earnings detail…")
            if item is None:
                raise Failure(f"{d.name}: no \u201cEarnings detail…\u201d row")
            expected[d.name] = d.reports() + 1
            d.about_to_show()
            d.opened()
            d.clicked(item)
            d.closed()
        for d in ours:
            wait_for(
                f"{d.name}: the report never ran",
                REFRESH_DEADLINE,
                lambda: d.check_alive() or d.reports() >= expected[d.name],
            )
        settle(ours, 2.0)  # the report handed to its window
    for d in ours:
        before = d.runs()
        d.about_to_show()
        d.opened()
        d.wait_runs(before + 1, "the refresh after the reports")
        d.closed()
    settle(ours, 1.0)
    refreshed = {d.name: snapshot(d.pid)["rss"] for d in ours}
    settle(ours, settle_seconds)
    return refreshed, {d.name: snapshot(d.pid)["rss"] for d in ours}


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


def percentile(values, p):
    return statistics.quantiles(values, n=100, method="inclusive")[p - 1]


def report(args, results, desktops):
    names = [d.name for d in desktops]
    first = next((d.name for d in desktops if d.kind == "ours"), None)
    floor = next((d.name for d in desktops if d.kind == "floor"), None)
    plain = next((d.name for d in desktops if d.kind == "plain floor"), None)
    reference = next((d.name for d in desktops if d.kind == "reference"), None)
    compare = [(first, other) for other in (floor, plain, reference) if first and other]
    head = ["figure"] + names + [f"{a}/{b}" for a, b in compare]
    rows = [head]

    def row(label, values, text, ratios=True):
        cells = [label] + [text(values[n]) if n in values else "—" for n in names]
        for a, b in compare:
            both = ratios and a in values and b in values
            cells.append(ratio(values[a], values[b]) if both else "—")
        rows.append(cells)

    r = results
    n = f"{args.openings:,}"
    row(f"exec → item registered, median of {args.launches}",
        {k: statistics.median(v) for k, v in r["startup"].items()}, ms)
    row("RSS after start", {k: v["rss"] for k, v in r["start"].items()}, mib)
    row("  PSS", {k: v["pss"] for k, v in r["start"].items()}, mib)
    row("  anonymous", {k: v["anon"] for k, v in r["start"].items()}, mib)
    row(f"RSS after {n} refreshes", {k: v["rss"] for k, v in r["after"].items()}, mib)
    row("  growth over them", {k: r["after"][k]["rss"] - r["start"][k]["rss"] for k in names},
        signed_mib, False)
    row("  anonymous", {k: v["anon"] for k, v in r["after"].items()}, mib)
    refreshed, settled = r["reports"]
    row("RSS after two 10 MiB reports and one refresh", refreshed, mib, False)
    row(f"  same, {args.settle_seconds:g} s later", settled, mib, False)
    for key, label in (("fds", "open fds"), ("threads", "threads")):
        values = {k: (r["start"][k][key], r["after"][k][key]) for k in names}
        row(f"{label} after start → after refreshes", values, lambda v: f"{v[0]} → {v[1]}", False)
    row("zombie children after refreshes", {k: r["after"][k]["zombies"] for k in names}, str, False)
    for phase, label in (("openings", "bench's opening"), ("panel", "panel's opening, GetLayout")):
        cpu = {k: v[0] / max(1, v[1]) for k, v in r[phase].items()}
        row(f"CPU per refresh, {label}", cpu, ms)
        blocks = {k: v[2] for k, v in r[phase].items()}
        row(f"  median of {len(next(iter(blocks.values())))} blocks",
            {k: statistics.median(v) for k, v in blocks.items()}, ms)
        row("  blocks' lowest – highest", {k: (min(v), max(v)) for k, v in blocks.items()},
            lambda v: f"{ms(v[0])} – {ms(v[1])}", False)
        row("  tool runs counted", {k: v[1] for k, v in r[phase].items()}, str, False)
    lat = r["latency"]
    row(f"menu opening → complete layout, median of {args.latency_openings}",
        {k: statistics.median(v) for k, v in lat.items()}, ms)
    row("  99th percentile", {k: percentile(v, 99) for k, v in lat.items()}, ms)
    minutes = args.idle_seconds / 60 if args.idle_seconds else 1
    row(f"CPU in {args.idle_seconds:g} s idle", {k: v[0] for k, v in r["idle"].items()}, ms)
    row("  wake-ups per minute", {k: v[1] / minutes for k, v in r["idle"].items()},
        lambda v: f"{v:.1f}")
    row("  tool runs in that time", {k: v[2] for k, v in r["idle"].items()}, str, False)

    cores = os.cpu_count()
    usable = len(os.sched_getaffinity(0))
    print_table(
        rows,
        f"Footprint, one run ({usable} usable of {cores} cores; load average "
        f"{os.getloadavg()[0]:.2f} at the end); nothing here is asserted",
    )
    print()
    print("Largest resident mappings after start (each file's mappings added up):")
    for k in names:
        tops = ", ".join(f"{name} {size / MIB:.2f}" for name, size in r["mappings"][k])
        print(f"  {k}: {tops} (MiB)")


def end_run(program, workdir, ok, keep=False):
    """Removes the run's working directory after a good run (unless asked to keep it), keeps it
    and says where otherwise; returns the exit status."""
    if ok and not keep:
        shutil.rmtree(workdir, ignore_errors=True)
    else:
        print(f"{program}: logs kept in {workdir}", file=sys.stderr)
    return 0 if ok else 1


def program(argument):
    name, sep, path = argument.rpartition("=")
    return (name if sep else "duruduze-vav"), path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument(
        "--ours",
        action="append",
        default=[],
        type=program,
        metavar="[NAME=]PATH",
        help="a duruduze-vav executable to measure, under NAME (repeatable)",
    )
    parser.add_argument(
        "--floor",
        help="the floor program (build/bench/dv-floor); it runs twice, with the application's menu "
        "(floor) and with 25 plain rows (floor-plain)",
    )
    parser.add_argument("--idle-seconds", type=float, default=60, help="idle phase (default 60)")
    parser.add_argument(
        "--openings", type=int, default=10000, help="the bench's openings (default 10000)"
    )
    parser.add_argument(
        "--panel-openings", type=int, default=1000, help="a panel's openings (default 1000)"
    )
    parser.add_argument(
        "--latency-openings", type=int, default=200, help="layout-latency openings (default 200)"
    )
    parser.add_argument("--launches", type=int, default=5, help="start-up samples (default 5)")
    parser.add_argument(
        "--settle-seconds",
        type=float,
        default=20,
        help="quiet time before each memory/fd/thread count (default 20)",
    )
    parser.add_argument("--glx", action="store_true", help="give the displays their GLX extension")
    parser.add_argument("--keep", action="store_true", help="keep the work directory and logs")
    args = parser.parse_args()
    if (
        min(args.openings, args.panel_openings, args.launches) < 1
        or args.latency_openings < 2
        or args.idle_seconds < 0
    ):
        parser.error("need at least 1 opening, launch and 2 latency openings, and idle time ≥ 0")

    missing = [t for t in ("Xvfb", "dbus-daemon") if shutil.which(t) is None]
    missing += [p for p in (SERVICE, SYSTEM_PYTHON) if not os.access(p, os.X_OK)]
    if missing:
        sys.exit(f"footprint: missing {', '.join(missing)}; run scripts/install-deps")
    apps = []
    for name, path in args.ours:
        if not os.access(path, os.X_OK):
            sys.exit(f"footprint: {path} is not built yet")
        apps.append((name, "ours", [os.path.abspath(path)]))
    apps.append(("reference", "reference", [SYSTEM_PYTHON, REFERENCE]))
    if args.floor:
        if not os.access(args.floor, os.X_OK):
            sys.exit(f"footprint: {args.floor} is not built yet")
        apps.append(("floor", "floor", [os.path.abspath(args.floor)]))
        # The floor as first measured, beside it: the same program with 25 plain rows.
        apps.append(("floor-plain", "plain floor", [os.path.abspath(args.floor), "--plain-menu"]))
    if len({name for name, _, _ in apps}) != len(apps):
        sys.exit("footprint: two programs under one name")

    # Stop cleanly on ^C or a kill, taking the private desktops down with us.
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda *_: sys.exit(130))

    workdir = tempfile.mkdtemp(prefix="dv-footprint.")
    desktops = []
    ok = False
    began = time.monotonic()
    try:
        results = {}
        for name, kind, argv in apps:
            desktops.append(Desktop(name, argv, workdir, args.glx, kind))
            os.makedirs(desktops[-1].dir)
            desktops[-1].setup()
        names = ", ".join(d.name for d in desktops)
        print(f"footprint: {names}: {args.launches} launches each", flush=True)
        results["startup"] = startups(desktops, args.launches)
        print(f"footprint: settling {args.settle_seconds:g} s", flush=True)
        settle(desktops, args.settle_seconds)
        results["start"] = {d.name: snapshot(d.pid) for d in desktops}
        results["mappings"] = {d.name: top_mappings(d.pid) for d in desktops}
        print(f"footprint: {args.openings} openings each", flush=True)
        results["openings"] = openings(desktops, args.openings)
        settle(desktops, args.settle_seconds)
        results["after"] = {d.name: snapshot(d.pid) for d in desktops}
        print(f"footprint: {args.panel_openings} panel openings each", flush=True)
        results["panel"] = openings(desktops, args.panel_openings, panel=True)
        print(f"footprint: {args.latency_openings} layout-latency openings each", flush=True)
        results["latency"] = layout_latencies(desktops, args.latency_openings)
        print(f"footprint: {args.idle_seconds:g} s idle", flush=True)
        results["idle"] = idle(desktops, args.idle_seconds)
        print("footprint: two 10 MiB reports", flush=True)
        results["reports"] = big_reports(desktops, args.settle_seconds)
        print()
        report(args, results, desktops)
        print(f"\n(the run took {(time.monotonic() - began) / 60:.1f} minutes)")
        ok = True
    except Failure as failure:
        print(f"footprint: {failure}", file=sys.stderr)
    except GLib.Error as error:
        print(f"footprint: D-Bus: {error.message}", file=sys.stderr)
    finally:
        sys.stdout.flush()
        for d in reversed(desktops):
            d.stop()
        status = end_run("footprint", workdir, ok, keep=args.keep)
    return status


if __name__ == "__main__":
    sys.exit(main())
