#!/bin/bash
# make demo: shows Duruduze Vav to someone without the companion tool. The application runs under
# a throwaway HOME whose ~/.local/bin/glimmet is the demo stand-in from examples/ (made-up
# figures, plainly labelled as a demo).
#  - With a display (DISPLAY or WAYLAND_DISPLAY set): it appears in your panel; quit it from its
#    menu ("Quit Duruduze Vav"). The throwaway HOME is removed afterwards.
#  - Without one (or with DEMO_HEADLESS=1): it runs under a private X server with an xfce4 panel
#    that shows indicator labels, and screenshots go to build/demo/: bar.png (the panel),
#    menu.png (the opened menu), report.png (the "Earnings detail…" report window).
set -eu
cd "$(dirname "$0")/.."
ROOT=$PWD
APP=$ROOT/build/duruduze-vav
OUT=$ROOT/build/demo
[ -x "$APP" ] || { echo "demo: $APP is not built (run make build)" >&2; exit 1; }

home=$(mktemp -d "${TMPDIR:-/tmp}/dv-demo.XXXXXX")
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$home/.local/bin" "$home/.config" "$home/.local/share" "$home/.cache"
install -m 0755 "$ROOT/examples/glimmet-demo" "$home/.local/bin/glimmet"
demo_env() {
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_CACHE_HOME="$home/.cache" "$@"
}

if [ -z "${DEMO_HEADLESS:-}" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  echo "demo: Duruduze Vav is in your panel with made-up figures from the demo tool."
  echo "demo: quit it from its menu (Quit Duruduze Vav) to end the demo."
  demo_env "$APP"
  exit $?
fi

# --- headless: private X server, session bus, panel, screenshots ---------------------------------
SERVICE=/usr/libexec/ayatana-indicator-application/ayatana-indicator-application-service
missing=""
for tool in Xvfb dbus-run-session gdbus xfce4-panel xdotool import convert; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
[ -x "$SERVICE" ] || missing="$missing ayatana-indicator-application"
if [ -n "$missing" ]; then
  echo "demo: installing what the headless demo needs (missing:$missing)"
  "$ROOT/scripts/install-deps" --demo
fi

mkdir -p "$OUT"
rm -f "$OUT"/bar.png "$OUT"/menu.png "$OUT"/report.png "$OUT"/screen.png

# A panel along the top with the indicator plugin at its right end.
mkdir -p "$home/.config/xfce4/xfconf/xfce-perchannel-xml"
cat >"$home/.config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="indicator"/>
  </property>
</channel>
XML

cat >"$home/inner.sh" <<'INNER'
set -u
APP=$1 OUT=$2 SERVICE=$3 LOGS=$4
fail() { echo "demo: $*" >&3; exit 1; }
waitfor() {  # waitfor TENTHS COMMAND...: retry until the command succeeds
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
bus() { gdbus call --session "$@"; }
"$SERVICE" >"$LOGS/service.log" 2>&1 &
waitfor 300 sh -c 'gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true' ||
  fail "no StatusNotifierWatcher on the bus"
xfce4-panel --disable-wm-check >"$LOGS/panel.log" 2>&1 &
waitfor 300 xdotool search --onlyvisible --class Wrapper-2.0 || fail "the panel did not come up"
"$APP" >"$LOGS/app.log" 2>&1 &
app=$!

# The item, its menu, and the moment the label shows earnings.
item=""
# The session's only item is ours.
label_has_figures() {
  item=$(bus -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
           -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
           RegisteredStatusNotifierItems | grep -o "':[^']*/org/ayatana/NotificationItem/[^']*'" | tr -d "'" | head -1)
  [ -n "$item" ] || return 1
  bus -d "${item%%/*}" -o "/${item#*/}" -m org.freedesktop.DBus.Properties.Get \
      org.kde.StatusNotifierItem XAyatanaLabel | grep -q '\$'
}
waitfor 300 label_has_figures || fail "the label never showed earnings (see $LOGS/app.log)"
name=${item%%/*}
sleep 1.5  # the panel redraws
import -window root "$OUT/screen.png"
convert "$OUT/screen.png" -crop 1280x28+0+0 +repage "$OUT/bar.png"

# Open the menu as a user would: a click on the indicator at the panel's right end.
wrapper=$(xdotool search --onlyvisible --class Wrapper-2.0 | tail -1)
eval "$(xdotool getwindowgeometry --shell "$wrapper")"
xdotool mousemove $((X + WIDTH - 60)) $((Y + HEIGHT / 2)) click 1
sleep 1.5
import -window root "$OUT/menu.png"
xdotool key Escape
sleep 0.5

# Choose "Earnings detail…" the way the panel does, with a click event on its exported row.
menu=$(bus -d "$name" -o "/${item#*/}" -m org.freedesktop.DBus.Properties.Get \
         org.kde.StatusNotifierItem Menu | grep -o "/[^']*Menu")
id=$(bus -d "$name" -o "$menu" -m com.canonical.dbusmenu.GetLayout 0 -- -1 '@as []' |
       grep -o "([0-9]*, {[^}]*'label': <'Earnings detail…'>" | grep -o '^([0-9]*' | tr -d '(')
if [ -n "$id" ]; then
  bus -d "$name" -o "$menu" -m com.canonical.dbusmenu.Event "$id" clicked '<0>' 0 >/dev/null
  if waitfor 300 xdotool search --onlyvisible --name 'Zavorido — earnings'; then
    sleep 1
    import -window root "$OUT/report.png"
  fi
fi
kill "$app" 2>/dev/null
exit 0
INNER

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$home/display" 2>"$home/xvfb.log" &
pids="$!"
for _ in $(seq 300); do [ -s "$home/display" ] && break; sleep 0.1; done
[ -s "$home/display" ] || { echo "demo: Xvfb did not start" >&2; exit 1; }
mkdir -p "$OUT/logs"
# The session's own chatter (bus activation, xfconfd) goes to a log; the script's reasons for
# failing reach the terminal through fd 3.
demo_env DISPLAY=":$(cat "$home/display")" GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
  dbus-run-session -- bash "$home/inner.sh" "$APP" "$OUT" "$SERVICE" "$OUT/logs" \
  3>&2 2>"$OUT/logs/session.log"
echo "demo: screenshots in $OUT:"
ls "$OUT"/*.png
