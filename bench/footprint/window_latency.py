#!/usr/bin/python3
"""Report-window latency of duruduze-vav builds: from the menu click to the window mapped.

Each build runs in a private desktop of its own (footprint.py's Desktop: Xvfb, D-Bus session,
StatusNotifierWatcher, throwaway HOME with the fixture tool). The driver clicks "Earnings detail…"
through the exported menu, as a host does, and waits on the X server for the MapNotify of a
top-level window; it then closes the window the way a window manager does (WM_DELETE_WINDOW) and
waits for it to be unmapped. The fixture's report is printed at once, so the figure is the
application's own path: tool run, window (or window process) start, text and mapping.

- "first": a fresh launch per sample, so the first window of the run is measured (for a build
  with a window helper, this includes starting the helper).
- "reused": further clicks in one run, with the window closed in between.

Builds are measured in the same run and interleaved sample by sample. Medians and ratios only;
nothing here asserts a speed.

usage: window_latency.py [--samples 20] NAME=EXECUTABLE [NAME=EXECUTABLE ...]
"""

import argparse
import ctypes
import os
import select
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import footprint  # noqa: E402
from footprint import Desktop, Failure, GLib  # noqa: E402

REPORT_ROW = "Earnings detail\u2026"
EVENT_DEADLINE = 30.0

# --- a minimal Xlib client over ctypes ---------------------------------------------------------

MAP_NOTIFY, UNMAP_NOTIFY, PROPERTY_NOTIFY, CLIENT_MESSAGE = 19, 18, 28, 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
PROPERTY_CHANGE_MASK = 1 << 22


class XMapEvent(ctypes.Structure):
    """XMapEvent; XUnmapEvent has the same layout."""

    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("event", ctypes.c_ulong),
        ("window", ctypes.c_ulong),
        ("override_redirect", ctypes.c_int),
    ]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class XPropertyEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("atom", ctypes.c_ulong),
        ("time", ctypes.c_ulong),
        ("state", ctypes.c_int),
    ]


class XEvent(ctypes.Union):
    _fields_ = [
        ("type", ctypes.c_int),
        ("any", XMapEvent),
        ("client", XClientMessageEvent),
        ("property", XPropertyEvent),
        ("pad", ctypes.c_long * 24),
    ]


def load_xlib():
    lib = ctypes.CDLL("libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    lib.XPending.argtypes = [ctypes.c_void_p]
    lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [
        ctypes.c_void_p,
        ctypes.c_ulong,
        ctypes.c_int,
        ctypes.c_long,
        ctypes.POINTER(XEvent),
    ]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XGetWindowProperty.argtypes = [
        ctypes.c_void_p,
        ctypes.c_ulong,
        ctypes.c_ulong,
        ctypes.c_long,
        ctypes.c_long,
        ctypes.c_int,
        ctypes.c_ulong,
        ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_void_p),
    ]
    lib.XFree.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return lib


class XWatch:
    """Map and unmap events of the display's top-level windows."""

    def __init__(self, xlib, display_name):
        self.x = xlib
        self.dpy = xlib.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise Failure(f"cannot open the X display {display_name}")
        self.root = xlib.XDefaultRootWindow(self.dpy)
        xlib.XSelectInput(self.dpy, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        xlib.XFlush(self.dpy)
        self.fd = xlib.XConnectionNumber(self.dpy)
        self.protocols = xlib.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        self.delete = xlib.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        self.ping_atom = xlib.XInternAtom(self.dpy, b"_NET_WM_PING", 0)
        self.name_atom = xlib.XInternAtom(self.dpy, b"_NET_WM_NAME", 0)
        self.utf8 = xlib.XInternAtom(self.dpy, b"UTF8_STRING", 0)
        self.pings = 0

    def close(self):
        self.x.XCloseDisplay(self.dpy)

    def drain(self):
        event = XEvent()
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, ctypes.byref(event))

    def wait(self, kind, window=None, match=None):
        """The window of the next `kind` event (a managed, not override-redirect, one when
        mapping; one that `match(event)` accepts, when given), and the time it was read."""
        event = XEvent()
        end = time.monotonic() + EVENT_DEADLINE
        while True:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, ctypes.byref(event))
                if event.type != kind:
                    continue
                if kind == MAP_NOTIFY and event.any.override_redirect:
                    continue
                # XMapEvent and XUnmapEvent name the window after the event window; an
                # XPropertyEvent names it first.
                about = event.property.window if kind == PROPERTY_NOTIFY else event.any.window
                if window is not None and kind != CLIENT_MESSAGE and about != window:
                    continue
                if match is not None and not match(event):
                    continue
                return about, time.perf_counter()
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise Failure("no window event within the deadline")

    def watch_properties(self, window):
        self.x.XSelectInput(self.dpy, window, PROPERTY_CHANGE_MASK)
        self.x.XFlush(self.dpy)

    def name(self, window):
        """The window's _NET_WM_NAME, or ""."""
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = self.x.XGetWindowProperty(
            self.dpy, window, self.name_atom, 0, 1024, 0, self.utf8,
            ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
            ctypes.byref(data),
        )
        if status != 0 or not data.value:
            return ""
        text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
        self.x.XFree(data)
        return text

    def wait_name(self, window, name):
        """The time the window's name becomes `name` (now, when it already is)."""
        if self.name(window) == name:
            return time.perf_counter()
        return self.wait(
            PROPERTY_NOTIFY,
            window,
            lambda e: e.property.atom == self.name_atom and self.name(window) == name,
        )[1]

    def ping(self, window):
        """Seconds until the window's toolkit answers a _NET_WM_PING: how long its main loop
        leaves an event unhandled."""
        self.pings += 1
        serial = self.pings
        event = XEvent()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self.protocols
        event.client.format = 32
        event.client.data[0] = self.ping_atom
        event.client.data[1] = serial  # the timestamp field, echoed back
        event.client.data[2] = window
        start = time.perf_counter()
        self.x.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.dpy)
        _, answered = self.wait(
            CLIENT_MESSAGE,
            match=lambda e: e.client.data[0] == self.ping_atom and e.client.data[1] == serial,
        )
        return answered - start

    def ask_to_close(self, window):
        event = XEvent()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self.protocols
        event.client.format = 32
        event.client.data[0] = self.delete
        event.client.data[1] = 0  # CurrentTime
        self.x.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.dpy)


# --- the measurement ---------------------------------------------------------------------------


def row_id(root, label):
    for child in root[2]:
        if child[1].get("label", "").replace("__", "_") == label:
            return child[0]
        found = row_id(child, label)
        if found is not None:
            return found
    return None


def click(desktop, label):
    desktop.about_to_show()
    item = footprint.wait_for(
        f"{desktop.name}: no row {label}", 30, lambda: row_id(desktop.layout(), label), 0.05
    )
    start = time.perf_counter()
    desktop.menu_call(
        "Event", GLib.Variant("(isvu)", (item, "clicked", GLib.Variant("i", 0), 0))
    )
    return start


def one_window(desktop, watch):
    """Click, wait for the window, close it again; the seconds from click to map."""
    watch.drain()
    start = click(desktop, REPORT_ROW)
    window, mapped = watch.wait(MAP_NOTIFY)
    watch.ask_to_close(window)
    watch.wait(UNMAP_NOTIFY, window)
    return mapped - start


def helper_rss(desktop):
    """Resident size of the application's window process while a window is shown, if it has one."""
    for pid, state in footprint.children(desktop.pid):
        try:
            exe = os.readlink(f"/proc/{pid}/exe")
        except OSError:
            continue
        if state != "Z" and os.path.basename(exe).startswith("duruduze-vav-"):
            return footprint.status_value(pid, "VmRSS") * 1024
    return None


def launch(name, argv, workdir, n):
    d = Desktop(f"{name}-{n}", argv, workdir)
    os.makedirs(d.dir)
    d.start()
    return d


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--samples", type=int, default=20, help="samples of each figure")
    parser.add_argument("builds", nargs="+", help="NAME=EXECUTABLE")
    args = parser.parse_args()
    builds = []
    for pair in args.builds:
        name, _, exe = pair.partition("=")
        if not exe or not os.access(exe, os.X_OK):
            parser.error(f"{pair}: not NAME=EXECUTABLE of a built executable")
        builds.append((name, [os.path.abspath(exe)]))

    xlib = load_xlib()
    workdir = tempfile.mkdtemp(prefix="dv-window-latency.")
    first = {name: [] for name, _ in builds}
    reused = {name: [] for name, _ in builds}
    rss = {}
    ok = False
    try:
        for n in range(args.samples):
            for name, argv in builds:
                d = launch(name, argv, workdir, n)
                watch = XWatch(xlib, d.env["DISPLAY"])
                try:
                    first[name].append(one_window(d, watch))
                    if n == 0:
                        # The reused figure, and the window process's size, from the first run.
                        for _ in range(args.samples):
                            reused[name].append(one_window(d, watch))
                        watch.drain()
                        click(d, REPORT_ROW)
                        window, _ = watch.wait(MAP_NOTIFY)
                        rss[name] = helper_rss(d)
                        watch.ask_to_close(window)
                        watch.wait(UNMAP_NOTIFY, window)
                finally:
                    watch.close()
                    d.stop()
            print(f"window-latency: sample {n + 1} of {args.samples}", file=sys.stderr, flush=True)
        print(f"Report window, click → mapped, medians of {args.samples} (one run, interleaved)")
        for name, _ in builds:
            helper = f"{rss[name] / footprint.MIB:.1f} MiB" if rss.get(name) else "no window process"
            print(
                f"  {name}: first {footprint.ms(statistics.median(first[name]))}, "
                f"reused {footprint.ms(statistics.median(reused[name]))}; "
                f"window process while shown: {helper}"
            )
        if len(builds) == 2:
            (a, _), (b, _) = builds
            print(
                f"  {a}/{b}: first {statistics.median(first[a]) / statistics.median(first[b]):.2f}, "
                f"reused {statistics.median(reused[a]) / statistics.median(reused[b]):.2f}"
            )
        ok = True
    except Failure as failure:
        print(f"window-latency: {failure}", file=sys.stderr)
    finally:
        status = footprint.end_run("window-latency", workdir, ok)
    return status


if __name__ == "__main__":
    sys.exit(main())
