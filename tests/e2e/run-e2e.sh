#!/bin/sh
# Runs an end-to-end test program under its own X server, D-Bus session and indicator service,
# with the sanitizer settings of the backend's toolkit tests (run-gui-test.sh), which the
# application inherits. Listing the tests needs none of that.
here=$(cd "$(dirname "$0")" && pwd)
for argument in "$@"; do
  [ "$argument" = "--gtest_list_tests" ] && exec "$@"
done
command -v xdotool >/dev/null 2>&1 || { echo "run-e2e: xdotool is missing (run scripts/install-deps)" >&2; exit 1; }
exec "$here/../support/desktop/run-gui-test.sh" "$@"
