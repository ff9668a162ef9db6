#!/usr/bin/env bash
# The window's close button (a window manager's WM_DELETE_WINDOW) asks the QUIT question,
# as the QUIT button does, during a transmission: the question stops the transmitter,
# "n" goes on, and a second close answered "y" ends the program.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

periods_with_ptt 0 0

# asked FILE: the prompt's box under the QUIT button shows text, which the screen before
# the question did not.
white_under_quit() { count_colour "$1" 470 275 168 9 1; }
asked() { [ "$(white_under_quit "$1")" -gt $((BEFORE + 30)) ]; }

start_transmitting
hover 400 250
shot "$RUN/before.png"
BEFORE=$(white_under_quit "$RUN/before.png")
"$KESTRA_CLOSE_WINDOW" "$WID"
sleep 0.5
shot "$RUN/asked.png"
asked "$RUN/asked.png" || fail "the close button asked nothing"
[ "$(log_states "$LOG" | tail -n 1)" = "DTR=0 RTS=0" ] || fail "PTT keyed during the question"
key n
sleep 0.3
kill -0 "$KESTRA_PID" 2>/dev/null || fail "\"n\" ended the program"
shot "$RUN/after_n.png"
asked "$RUN/after_n.png" && fail "the question stayed after \"n\""
"$KESTRA_CLOSE_WINDOW" "$WID"
sleep 0.5
key y
wait_exit 5
[ "$STATUS" = 0 ] || fail "close answered y: exit status $STATUS"
expect_out "73 de VARGO"
[ "$(log_states "$LOG" | tail -n 1)" = "DTR=0 RTS=0" ] || fail "PTT keyed at the end"
echo "close button: all cases passed"
