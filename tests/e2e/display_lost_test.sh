#!/usr/bin/env bash
# The display goes away while the program transmits: the window killed (in the main loop,
# the mixer window, the message-line editor and the WAV name box) or the X server itself
# ended. The PTT line is released, the program says why and ends with status 1.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

periods_with_ptt 0 0

# lost WHAT: the program has ended, status 1, with its words, and the line released.
lost() {
    wait_exit
    [ "$STATUS" = 1 ] || fail "$1: exit status $STATUS"
    expect_out "KESTRA stopped: the connection to the X display was lost."
    [ "$(log_states "$LOG" | tail -n 1)" = "DTR=0 RTS=0" ] || fail "$1: PTT left keyed ($(log_states "$LOG" | tr '\n' ' '))"
    echo "$1: released, status 1"
}

# transmit_in DIALOG-KEYS...: message 3 on the air, then the keys that open the dialog.
transmit_in() {
    start_transmitting
    [ $# -eq 0 ] || key "$@"
}

transmit_in
xdotool windowkill "$WID"
lost "main loop"

transmit_in v
xdotool windowkill "$WID"
lost "mixer window"

transmit_in shift+2
xdotool windowkill "$WID"
lost "line editor"

transmit_in F1 alt+l
xdotool windowkill "$WID"
lost "name box"

transmit_in
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=
lost "X server ended"
echo "display lost: all cases passed"
