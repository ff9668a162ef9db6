#!/usr/bin/env bash
# TxPeriod=1 with 1.0-minute periods: the station transmits in the even minutes. Started
# in a receive period (12:01), it records; message 1 is made automatic and message 2 sent
# by hand at 12:01:50. The boundary at 12:02:00 still begins the transmit period by the
# clock: the automatic message is sent there and no recording starts (without TxPeriod
# the running transmission would make it a receive period), and at 12:03:00 PTT is
# released and the recording starts again.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

periods_with_ptt 1 1
echo "TxPeriod=1" >>"$RUN/kestra.ini"
tx=$(date -d "2024-01-15 12:02:00" +%s)
rx=$((tx + 60))

SECONDS=0
start_kestra LD_PRELOAD="$(faketime_lib)" FAKETIME="@2024-01-15 12:01:42" TZ=UTC
wait_window
expect_out "TX period : the first of each pair"
recording || fail "no recording in the receive period at start-up"
click 560 303 3
at 8
key 2
wait_log "$LOG" "DTR=1 RTS=1" 2
recording && fail "still recording while sending by hand"
at 21
grep -- "DTR=0" "$LOG" | tail -n 1 | cut -d' ' -f1 >"$RUN/release"
within "$(cat "$RUN/release")" $((tx - 1)) $((tx + 2)) || fail "the hand send was not ended at the boundary"
[ "$(log_states "$LOG" | tail -n 1)" = "DTR=1 RTS=1" ] || fail "the automatic message is not sent in the transmit period"
recording && fail "a recording started in the station's transmit period"
at 76
recording && fail "a recording started in the station's transmit period"
at 82
[ "$(log_states "$LOG" | tail -n 1)" = "DTR=0 RTS=0" ] || fail "PTT not released at the receive period"
off=$(log_time "$LOG" "DTR=0")
within "$off" "$rx" $((rx + 2)) || fail "PTT released at $off, not at the boundary $rx"
recording || fail "no recording in the receive period after the transmit period"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
log_states "$LOG" | tr '\n' ' '
echo
echo "TxPeriod=1, a hand send in the receive period: all cases passed"
