#!/usr/bin/env bash
# 2.5-minute periods with AutoRecord on, started ten seconds before a boundary of the
# grid: outside the first 2:30 of a ten-minute cell a recording runs at once and stops
# at the boundary; inside them nothing records until the boundary at 2:30.
. "$(dirname "$0")/lib.sh"

ini_set Period 2
ini_set AutoRecord 1

# case_at START AT_ONCE AFTER WHAT: the clock starts at START; recording at 5 s is AT_ONCE,
# at 14 s (after the boundary at START + 10 s) it is AFTER (1 yes, 0 no).
case_at() {
    SECONDS=0
    start_kestra LD_PRELOAD="$(faketime_lib)" FAKETIME="@2024-01-15 $1"
    wait_window
    at 5
    if recording; then now=1; else now=0; fi
    [ "$now" = "$2" ] || fail "$4: recording $now at $1 + 5 s, want $2"
    at 14
    if recording; then later=1; else later=0; fi
    [ "$later" = "$3" ] || fail "$4: recording $later at $1 + 14 s, want $3"
    key alt+x
    wait_exit
    [ "$STATUS" = 0 ] || fail "$4: exit status $STATUS"
}

case_at 12:34:50 1 0 "outside the first 2:30, before 5:00"
case_at 12:32:20 0 1 "inside the first 2:30, before 2:30"
case_at 12:39:50 1 0 "outside the first 2:30, before the next cell"
echo "autorecord at start, 2.5 min: all cases passed"
