#!/bin/sh
# The hostile modes of the glimmet stand-in in hardening.py, which puts this in front of
# glimmet-fixture.sh: the file "$0.mode" picks the behaviour, and anything it does not name falls
# through to the plain fixture, which also keeps the run counter the driver paces itself by.
#   hang        every run sleeps for an hour
#   big-status  the status query prints a valid 32 MiB document of nested arrays
#   big-report  the reports print 100 MiB of text
mode=$(cat "$0.mode" 2>/dev/null)
case "$mode:${1:-}" in
  hang:*)
    exec sleep 3600
    ;;
  big-status:--json)
    # One valid status report whose unknown member holds [[0]] pairs up to about 32 MiB.
    printf '{"verdict":"active","health":"ok","earnings":{"today_usd":"1.23","lifetime_usd":"45.60"},"junk":['
    head -c 33000000 /dev/zero | tr '\0' 'x' | fold -w 6 | sed 's/.*/[[0]],/' | tr -d '\n'
    printf '[[0]]]}\n'
    printf . >>"$0.runs"
    exit 0
    ;;
  big-report:earnings)
    head -c 104857600 /dev/zero | tr '\0' 'a' | fold -w 79
    exit 0
    ;;
esac
