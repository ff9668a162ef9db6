#!/usr/bin/env bash
# The automatic message with 1.0-minute periods and AutoRecord off, on a clock set by
# faketime ten seconds before a minute boundary: a right click on the first SEND makes
# message 1 automatic; it is sent at the boundary that begins the transmit period, and
# PTT is released at the next boundary.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

ini_set Period 1
ini_set AutoRecord 0
ini_set TXPort 1
ini_set PTTActive 1
LOG="$RUN/com1.log"
export TZ=UTC
first=$(date -d "2024-01-15 12:01:00" +%s)
second=$((first + 60))

SECONDS=0
start_kestra LD_PRELOAD="$(faketime_lib)" FAKETIME="@2024-01-15 12:00:50" TZ=UTC
wait_window
click 560 303 3
shot "$RUN/auto.png"
expect_pixel "$RUN/auto.png" 542 304 7 "the automatic message's SEND"
grep -q "DTR=1" "$LOG" && fail "PTT keyed before the boundary"
at 14
wait_log "$LOG" "DTR=1 RTS=1" 2
at 66
[ "$(log_states "$LOG" | tail -n 1)" = "DTR=1 RTS=1" ] || fail "PTT released within the transmit period"
at 73
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"

log_states "$LOG" | tr '\n' ' '
echo
on=$(log_time "$LOG" "DTR=1")
off=$(grep -- "DTR=0" "$LOG" | sed -n 2p | cut -d' ' -f1)
echo "keyed at +$(awk -v t="$on" -v b="$first" 'BEGIN { print t - b }') s after 12:01:00, released at +$(awk -v t="$off" -v b="$second" 'BEGIN { print t - b }') s after 12:02:00"
within "$on" "$first" $((first + 2)) || fail "PTT keyed at $on, not at the boundary $first"
within "$off" "$second" $((second + 2)) || fail "PTT released at $off, not at the boundary $second"
[ "$(log_states "$LOG" | tr '\n' ,)" = "DTR=0 RTS=0,DTR=1 RTS=1,DTR=0 RTS=0," ] ||
    fail "PTT log: $(log_states "$LOG" | tr '\n' ' ')"
echo "automatic message at the period boundary: all cases passed"
