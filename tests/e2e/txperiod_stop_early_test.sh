#!/usr/bin/env bash
# TxPeriod=2 with 1.0-minute periods and AutoRecord on, no automatic message: the station
# transmits in the odd minutes. Started in a receive period (12:02), it records; the
# recording is stopped early at 12:02:50. The boundary at 12:03:00 begins the transmit
# period by the clock, so no recording starts there (without TxPeriod the idle station
# would record through it), and the one at 12:04:00 starts the next recording.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

periods_with_ptt 1 1
echo "TxPeriod=2" >>"$RUN/kestra.ini"

SECONDS=0
start_kestra LD_PRELOAD="$(faketime_lib)" FAKETIME="@2024-01-15 12:02:42" TZ=UTC
wait_window
expect_out "TX period : the second of each pair"
recording || fail "no recording in the receive period at start-up"
at 8
key s
recording && fail "the recording did not stop"
at 22
recording && fail "a recording started in the station's transmit period"
at 76
recording && fail "a recording started in the station's transmit period"
at 82
recording || fail "no recording in the receive period after the transmit period"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
grep -q "DTR=1" "$LOG" && fail "PTT keyed with no message to send: $(log_states "$LOG" | tr '\n' ' ')"
echo "TxPeriod=2, a recording stopped early: all cases passed"
