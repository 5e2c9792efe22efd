#!/bin/sh
# Runs an end-to-end test program under its own X server, D-Bus session and indicator service
# (the Linux backend's run-under-xvfb.sh). Listing the tests needs none of that.
#
# Under the sanitizers the application inherits the settings made here: GLib's slices go
# through malloc so that they are checked too, the toolkit's own caches are suppressed (the
# backend's list), and the slow unwinder lets the suppressions see which library an allocation
# comes from. Without the sanitizers they do nothing.
here=$(cd "$(dirname "$0")" && pwd)
for argument in "$@"; do
  [ "$argument" = "--gtest_list_tests" ] && exec "$@"
done
command -v xdotool >/dev/null 2>&1 || { echo "run-e2e: xdotool is missing (run scripts/install-deps)" >&2; exit 1; }
export G_SLICE=always-malloc
export LSAN_OPTIONS="suppressions=$here/../platform/linux/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
exec "$here/../platform/linux/run-under-xvfb.sh" "$@"
