#!/usr/bin/env bash
# Every way out of the program, taken while transmitting, leaves the PTT line released:
# QUIT answered "y", Alt+X and a fatal error (signals: signals_tx_test). An
# LPT port's data lines go to 0xFF with the transmitter and back to 0x00; a port that
# cannot be opened is named at start-up.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

ini_set Period 0
ini_set AutoRecord 0
ini_set PTTActive 1

# transmit PORT HOW: starts the program on TXPort PORT and keys it by HOW ("tune" or a key).
transmit() {
    rm -f "$RUN"/com1.log "$RUN"/lpt1.log
    ini_set TXPort "$1"
    shift
    start_kestra "${EXTRA[@]}"
    wait_window
    if [ "$1" = tune ]; then click 605 428; else key "$1"; fi
    sleep 0.5
}

# released LOG ON OFF WHAT: the log keyed (ON) at some point and ends released (OFF).
released() {
    grep -qx "[0-9.]* $2" "$1" || fail "$4: PTT never keyed ($(log_states "$1" | tr '\n' ' '))"
    [ "$(log_states "$1" | tail -n 1)" = "$3" ] || fail "$4: PTT left keyed ($(log_states "$1" | tr '\n' ' '))"
}

com_released() { released "$RUN/com1.log" "DTR=1 RTS=1" "DTR=0 RTS=0" "$1"; }

EXTRA=()
transmit 5 1
key o
sleep 0.5
key alt+x
wait_exit
[ "$(log_states "$RUN/lpt1.log" | tr '\n' ,)" = "DATA=00,DATA=FF,DATA=00," ] ||
    fail "LPT1: $(log_states "$RUN/lpt1.log" | tr '\n' ' ')"

transmit 1 tune
click 610 266
key y
wait_exit
[ "$STATUS" = 0 ] || fail "QUIT: exit status $STATUS"
com_released "QUIT answered y"

transmit 1 2
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "Alt+X: exit status $STATUS"
com_released "Alt+X"

# A fatal error: the card is gone when REC asks for it.
EXTRA=(KESTRA_CARD=none)
transmit 1 tune
click 20 45
wait_exit
[ "$STATUS" = 1 ] || fail "fatal error: exit status $STATUS"
grep -q "Cannot init card" "$RUN/out" || fail "fatal error: no message"
com_released "a fatal error"
EXTRA=()

# A port that cannot be opened is named at start-up, and the transmitter works without it.
EXTRA=(KESTRA_COM1=/nonexistent/ttyS0)
transmit 1 tune
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "without a port: exit status $STATUS"
grep -qx "PTT port COM1 (/nonexistent/ttyS0): cannot open: No such file or directory; transmissions run without PTT." "$RUN/err" ||
    fail "the missing port is not named: $(cat "$RUN/err")"
echo "ways out: all cases passed"
