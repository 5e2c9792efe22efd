#!/bin/sh
# Stand-in for glimmet in the footprint measurements, shared by duruduze-vav and the reference
# app. It prints a typical status report (or, for "update ...", an update report offering
# nothing; for "earnings", the text the driver left in glimmet.report) and then appends one byte
# to a counter file next to itself: the driver paces the menu openings by the counter's size.
# The status run uses only shell built-ins and one redirection, so each run costs the
# applications what a run costs them, not what this script does.
#
# The counter is appended after the report is printed: a grown counter means the run has
# written everything and is about to exit.
case "${1:-}" in
  update)
    printf '%s\n' '{"current":"1.8.2","latest":"1.8.2","update_available":false,"method":"pipx","app":{"current":"1.4.0","latest":"1.4.0","update_available":false,"url":"https://zavorido.app/download","upgrade":"brew upgrade --cask duruduze-vav"}}'
    printf . >>"$0.updates"
    ;;
  earnings)
    # A big report: the driver leaves its text next to this script.
    cat "$0.report"
    printf . >>"$0.reports"
    ;;
  *)
    printf '%s\n' '{"verdict":"active","health":"ok","cc_version":"2.4.1","ad_text":"Zavorido Pro: faster payouts and lower fees, free for 30 days","ad_url":"https://zavorido.app/ads/1842","ad_fresh":true,"spinner_on":true,"statusline_on":true,"earnings":{"lifetime_usd":"45.60","today_usd":"1.23","lifetime_micros":45600000,"today_micros":1230000,"cap":250,"blocked":false},"earnings_error":null,"token_source":"keyring"}'
    printf . >>"$0.runs"
    ;;
esac
