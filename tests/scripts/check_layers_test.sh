#!/bin/sh
# scripts/check-layers against this build's own include graph, on a copy of src/ with one
# forbidden include (or one file no target compiles) at a time: each must fail, naming it, and
# the untouched copy must pass.
# Usage: check_layers_test.sh SOURCE_ROOT INCLUDE_GRAPH_JSON
set -u
root=$(cd "$1" && pwd -P)
graph=$2
build=$(cd "$(dirname "$graph")" && pwd -P)
work=$(mktemp -d "${TMPDIR:-/tmp}/dv-check-layers-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build"
cp -R "$root/src" "$work/src"
cp -R "$build/include" "$build/generated" "$work/build/"
# The same graph, with the copy's paths; the header trees' links still name the real files,
# which only their names matter for.
sed -e "s#$build/#$work/build/#g" -e "s#$root/src/#$work/src/#g" "$graph" >"$work/build/include_graph.json"
check() { "$root/scripts/check-layers" "$work" "$work/build/include_graph.json"; }

failures=0
fail() { echo "check_layers_test: $*" >&2; failures=$((failures + 1)); }

check 2>"$work/out" || fail "the untouched copy fails: $(cat "$work/out")"

shared="$work/src/platform/linux/glib/valid_utf8.cpp"
cp "$shared" "$work/saved"
for include in '"terminal_command.h"' '"../gio/terminal_command.h"' \
               '"platform/linux/gio/terminal_command.h"' '<platform/linux/gio/terminal_command.h>' \
               '"gio/terminal_command.h"' '"/usr/include/stdio.h"'; do
  { echo "#include $include"; cat "$work/saved"; } >"$shared"
  if check 2>"$work/out"; then
    fail "#include $include in the shared part passes"
  elif ! grep -q "valid_utf8.cpp:1: #include $include" "$work/out"; then
    fail "#include $include: the report does not name it: $(cat "$work/out")"
  fi
done
cp "$work/saved" "$shared"

# A layer's internal header, from another layer.
title="$work/src/presentation/bar_title.cpp"
cp "$title" "$work/saved"
{ echo '#include "reports/json_fields.h"'; cat "$work/saved"; } >"$title"
check 2>/dev/null && fail "reports/json_fields.h from the presentation passes"
cp "$work/saved" "$title"

# A source file in a target's folder that no target compiles.
echo 'int unused() { return 0; }' >"$work/src/reports/stray.cpp"
check 2>/dev/null && fail "a source file no target compiles passes"
rm "$work/src/reports/stray.cpp"

check 2>"$work/out" || fail "the restored copy fails: $(cat "$work/out")"
[ "$failures" -eq 0 ]
