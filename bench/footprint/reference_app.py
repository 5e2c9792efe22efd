#!/usr/bin/python3
"""Measurement reference only, not part of Duruduze Vav.

The same tray item written the way a user might write it for themselves with python3-gi and
AyatanaAppIndicator3: run glimmet every 60 s and whenever the menu opens, decode its JSON, show
the earnings in the label and rebuild an equivalent menu on each opening. The footprint driver
measures duruduze-vav against it. Run it with the system interpreter (/usr/bin/python3), which
has gi.
"""

import json
import os
import subprocess
import threading
import webbrowser

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("AyatanaAppIndicator3", "0.1")
gi.require_version("Dbusmenu", "0.4")
from gi.repository import AyatanaAppIndicator3 as AppIndicator  # noqa: E402
from gi.repository import GLib, Gtk  # noqa: E402

TOOL = os.path.expanduser("~/.local/bin/glimmet")
SITE = "https://zavorido.app"
AUTOSTART = os.path.expanduser("~/.config/autostart/zavorido-tray.desktop")
MODES = [
    ("full", "Zavorido + today + total"),
    ("today", "Today only"),
    ("total", "Total only"),
    ("compact", "Today · total (no label)"),
]


def title(mode, today, total):
    if mode == "today":
        return f"${today} today"
    if mode == "total":
        return f"${total}"
    if mode == "compact":
        return f"${today} today · ${total}"
    return f"Zavorido (${today} today · ${total})"


class Tray:
    def __init__(self):
        self.status = None
        self.mode = "full"
        self.indicator = AppIndicator.Indicator.new(
            "zavorido-tray", "dialog-information", AppIndicator.IndicatorCategory.APPLICATION_STATUS
        )
        self.indicator.set_status(AppIndicator.IndicatorStatus.ACTIVE)
        self.indicator.set_label("Zavorido (…)", "")
        self.menu = Gtk.Menu()
        self.indicator.set_menu(self.menu)
        # The exported menu tells us it is opening through its root item; the GtkMenu itself
        # sees nothing.
        root = self.indicator.get_property("dbus-menu-server").get_property("root-node")
        root.connect("about-to-show", self.on_menu_open)
        self.build_menu()
        self.refresh()
        GLib.timeout_add_seconds(60, self.on_timer)

    # --- refresh ---------------------------------------------------------------------------

    def refresh(self):
        threading.Thread(target=self.fetch, daemon=True).start()

    def fetch(self):
        try:
            out = subprocess.run(
                [TOOL, "--json", "--no-log"],
                stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL,
                timeout=20,
            ).stdout
            status = json.loads(out)
            if not isinstance(status, dict):
                status = None
        except (OSError, subprocess.TimeoutExpired, ValueError):
            status = None
        GLib.idle_add(self.apply, status)

    def apply(self, status):
        if status is not None:
            self.status = status
        self.update_label()
        return False

    def update_label(self):
        s = self.status or {}
        e = s.get("earnings") or {}
        if "today_usd" in e and "lifetime_usd" in e and not s.get("earnings_error"):
            self.indicator.set_label(title(self.mode, e["today_usd"], e["lifetime_usd"]), "")
        else:
            self.indicator.set_label("Zavorido (offline)", "")

    def on_timer(self):
        self.refresh()
        return True

    def on_menu_open(self, *_):
        self.build_menu()
        self.refresh()
        return False

    # --- menu ------------------------------------------------------------------------------

    def add(self, menu, label, action=None, sensitive=True):
        item = Gtk.MenuItem(label=label)
        item.set_sensitive(sensitive)
        if action:
            item.connect("activate", lambda _item: action())
        menu.append(item)
        return item

    def build_menu(self):
        for child in self.menu.get_children():
            self.menu.remove(child)
        s = self.status or {}
        e = s.get("earnings") or {}
        m = self.menu
        self.add(m, f"{s.get('verdict', 'loading…')} · health {s.get('health', '—')}")
        if s.get("token_source"):
            token = f"token\t{s['token_source']} · CC {s.get('cc_version', '?')}"
            self.add(m, token, sensitive=False)
        m.append(Gtk.SeparatorMenuItem())
        for label, key in (("Today", "today_usd"), ("Lifetime", "lifetime_usd")):
            self.add(m, f"{label}\t" + (f"${e[key]}" if key in e else "—"), sensitive=False)
        if s.get("earnings_error"):
            self.add(m, "note\tlive fetch unavailable", sensitive=False)
        m.append(Gtk.SeparatorMenuItem())
        self.add(m, "Earnings detail…", lambda: self.report("earnings"))
        self.add(m, "Ad history…", lambda: self.report("history"))
        charts = Gtk.Menu()
        for name in ("Daily", "Weekly", "Monthly", "Yearly"):
            self.add(charts, name, lambda n=name.lower(): self.report("chart", n))
        self.add(m, "Earnings charts").set_submenu(charts)
        self.add(m, "Status & auth…", lambda: self.report("status"))
        m.append(Gtk.SeparatorMenuItem())
        ad = s.get("ad_text") or ""
        if ad:
            shown = ad if len(ad) <= 42 else ad[:42] + "…"
            self.add(m, "Ad: " + shown, lambda: webbrowser.open(s.get("ad_url", "")))
        self.add(m, "Open zavorido.app", lambda: webbrowser.open(SITE))
        self.add(m, "Live watch in Terminal…", lambda: self.terminal("watch"))
        m.append(Gtk.SeparatorMenuItem())
        display = Gtk.Menu()
        for mode, label in MODES:
            item = Gtk.CheckMenuItem(label=label)
            item.set_active(mode == self.mode)
            item.connect("activate", lambda _i, md=mode: self.select_mode(md))
            display.append(item)
        self.add(m, "Display").set_submenu(display)
        m.append(Gtk.SeparatorMenuItem())
        self.add(m, "Refresh now", self.refresh)
        login = Gtk.CheckMenuItem(label="Launch at login")
        login.set_active(os.path.exists(AUTOSTART))
        login.connect("activate", lambda _i: self.toggle_login())
        m.append(login)
        m.append(Gtk.SeparatorMenuItem())
        self.add(m, "Quit Duruduze Vav", Gtk.main_quit)
        m.show_all()

    # --- actions ---------------------------------------------------------------------------

    def select_mode(self, mode):
        self.mode = mode
        self.update_label()

    def report(self, *args):
        out = subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=20)
        window = Gtk.Window(title="Zavorido")
        window.set_default_size(680, 480)
        view = Gtk.TextView(editable=False, monospace=True, wrap_mode=Gtk.WrapMode.WORD_CHAR)
        view.get_buffer().set_text(out.stdout + out.stderr)
        scroll = Gtk.ScrolledWindow()
        scroll.add(view)
        window.add(scroll)
        window.show_all()

    def terminal(self, *args):
        subprocess.Popen(["x-terminal-emulator", "-e", TOOL, *args])

    def toggle_login(self):
        if os.path.exists(AUTOSTART):
            os.remove(AUTOSTART)
        else:
            os.makedirs(os.path.dirname(AUTOSTART), exist_ok=True)
            with open(AUTOSTART, "w") as f:
                f.write(f"[Desktop Entry]\nType=Application\nName=Zavorido\nExec={__file__}\n")


if __name__ == "__main__":
    Tray()
    Gtk.main()
