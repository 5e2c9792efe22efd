#!/bin/sh
# Runs a test program that uses the toolkit under run-under-xvfb.sh, with what the sanitizers need
# for it: GLib's slices go through malloc so that they are checked too, the toolkit's own caches
# are suppressed (lsan.supp), and the slow unwinder lets the suppressions see which library an
# allocation comes from (GLib and GTK are built without frame pointers). Without the sanitizers
# they do nothing. Listing the tests needs none of it.
here=$(cd "$(dirname "$0")" && pwd)
for argument in "$@"; do
  [ "$argument" = "--gtest_list_tests" ] && exec "$@"
done
export G_SLICE=always-malloc
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
exec "$here/run-under-xvfb.sh" "$@"
