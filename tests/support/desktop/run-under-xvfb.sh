#!/bin/sh
# Runs PROGRAM [ARGS...] the way the backend's tests need it: a private X server (Xvfb), a private
# D-Bus session bus with a StatusNotifierWatcher on it (ayatana-indicator-application-service),
# and a throwaway HOME with its XDG directories. Nothing of the user's desktop is touched.
# With --no-watcher first, the bus starts without a watcher (the program starts one itself).
# Either way DV_WATCHER_SERVICE names the watcher's executable for the program.
# Exits with PROGRAM's status; 1 with a one-line reason when the surroundings cannot be set up.
set -u
watcher=yes
if [ "${1:-}" = "--no-watcher" ]; then watcher=no; shift; fi

fail() { echo "run-under-xvfb: $*" >&2; exit 1; }
SERVICE=/usr/libexec/ayatana-indicator-application/ayatana-indicator-application-service
for tool in Xvfb dbus-run-session gdbus; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (run scripts/install-deps)"
done
[ -x "$SERVICE" ] || fail "ayatana-indicator-application is missing (run scripts/install-deps)"

work=$(mktemp -d "${TMPDIR:-/tmp}/dv-xvfb.XXXXXX") || fail "cannot create a temporary directory"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP INT TERM

# -displayfd picks a free display and reports it once the server accepts connections, so that
# tests running side by side never race for a display number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
i=0
while [ ! -s "$work/display" ]; do
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
  i=$((i + 1)); [ "$i" -gt 300 ] && fail "Xvfb did not report a display within 30 s"
  sleep 0.1
done

export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GTK_A11Y=none
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/runtime"
export DV_WATCHER_SERVICE="$SERVICE"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cat >"$work/inner.sh" <<'INNER'
set -u
if [ "$3" = no ]; then
  shift 3
  exec "$@"
fi
"$1" >"$2/service.log" 2>&1 &
service=$!
shift 3
i=0
until gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true; do
  i=$((i + 1))
  if [ "$i" -gt 300 ]; then echo "run-under-xvfb: no StatusNotifierWatcher on the bus" >&2; exit 1; fi
  sleep 0.1
done
"$@"
status=$?
kill "$service" 2>/dev/null
exit "$status"
INNER
dbus-run-session -- sh "$work/inner.sh" "$SERVICE" "$work" "$watcher" "$@"
status=$?
[ "$status" -ne 0 ] && [ -s "$work/service.log" ] && sed 's/^/service: /' "$work/service.log" >&2
exit "$status"
