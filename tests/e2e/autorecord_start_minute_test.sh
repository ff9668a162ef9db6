#!/usr/bin/env bash
# 1.0-minute periods with AutoRecord on, started ten seconds before a minute boundary
# outside minute 0 of the ten: the loop's first tick judges the clock against "000",
# so a recording runs at once, stops at the boundary, and the next one starts a
# minute later.
. "$(dirname "$0")/lib.sh"

ini_set Period 1
ini_set AutoRecord 1
SECONDS=0
start_kestra LD_PRELOAD="$(faketime_lib)" FAKETIME="@2024-01-15 12:01:50"
wait_window
at 5
recording || fail "no recording at once (12:01:55)"
at 14
recording && fail "still recording after the boundary at 12:02:00"
at 58
recording && fail "recording before the boundary at 12:03:00 (12:02:58)"
at 74
recording || fail "no recording after the boundary at 12:03:00"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
echo "autorecord at start, 1.0 min: all cases passed"
