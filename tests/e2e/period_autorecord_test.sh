#!/usr/bin/env bash
# 1.0-minute periods with AutoRecord on, started ten seconds before a minute boundary
# on a clock set by faketime: nothing records until the boundary; then a recording
# runs for the whole next minute and stops at the following boundary.
. "$(dirname "$0")/lib.sh"

ini_set Period 1
ini_set AutoRecord 1
FAKETIME_LIB=$(faketime_lib)

SECONDS=0
start_kestra LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@2024-01-15 12:00:50"
wait_window
at 6
recording && fail "recording before the boundary (12:00:56)"
at 14
recording || fail "no recording after the boundary at 12:01:00"
at 40
recording || fail "the recording stopped within its period (12:01:30)"
at 66
recording || fail "the recording stopped before the next boundary (12:01:56)"
at 74
recording && fail "still recording after the boundary at 12:02:00"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
echo "period autorecord: all cases passed"
