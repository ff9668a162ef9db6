#!/usr/bin/env bash
# The transmit column and PLAY tell the truth. The automatic tune shows on TUN as an
# automatic message shows on its SEND, while it is sent and after STOP. A QUIT answered
# "n" ends the transmission and the playback that the prompt stopped: SEND, TUN and PLAY
# no longer look active, and a TX speed step afterwards does not key the transmitter again.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

ini_set Period 2
ini_set AutoRecord 0
ini_set TXPort 1
ini_set PTTActive 1
LOG="$RUN/com1.log"
# 2.5-minute periods on a clock 10 s into its grid: no boundary for the next 2:20.
start_kestra LD_PRELOAD="$(faketime_lib)" FAKETIME="@2024-01-15 12:00:10"
wait_window

# Pixels of the looks: SEND 1's face below its text and outside the inner marker; TUN's
# face beside its marker, and its marker (or face) below the text.
send1() { expect_pixel "$1" 542 310 "$2" "SEND 1: $3"; }
tun() {
    expect_pixel "$1" 591 429 "$2" "TUN's face: $4"
    expect_pixel "$1" 595 433 "$3" "TUN below its text: $4"
}

click 560 303 3  # right click: message 1 becomes the automatic one
shot "$RUN/auto1.png"
send1 "$RUN/auto1.png" 7 "automatic"
tun "$RUN/auto1.png" 4 4 "plain while message 1 is automatic"

click 605 428  # the tune, which takes over as the automatic transmission
wait_log "$LOG" "DTR=1 RTS=1"
shot "$RUN/tune.png"
send1 "$RUN/tune.png" 4 "plain once the tune is automatic"
tun "$RUN/tune.png" 5 7 "sent and automatic"

key o
wait_log "$LOG" "DTR=0 RTS=0"
shot "$RUN/tune_stopped.png"
tun "$RUN/tune_stopped.png" 7 7 "automatic after STOP"

# Playing and sending message 1 (automatic again), then QUIT answered "n".
key p 1
shot "$RUN/busy.png"
expect_pixel "$RUN/busy.png" 102 48 5 "PLAY while playing"
send1 "$RUN/busy.png" 5 "sent and automatic"
click 610 266
key n
sleep 0.5
shot "$RUN/no.png"
expect_pixel "$RUN/no.png" 102 48 4 "PLAY after QUIT answered n"
send1 "$RUN/no.png" 7 "automatic only, after QUIT answered n"
tun "$RUN/no.png" 4 4 "plain after QUIT answered n"
[ "$(log_states "$LOG" | tail -n 1)" = "DTR=0 RTS=0" ] || fail "PTT keyed after QUIT answered n"
# A speed step restarts a transmission that runs; none does now.
key Left
sleep 0.5
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
[ "$(log_states "$LOG" | tr '\n' ,)" = "DTR=0 RTS=0,DTR=1 RTS=1,DTR=0 RTS=0,DTR=1 RTS=1,DTR=0 RTS=0," ] ||
    fail "PTT log: $(log_states "$LOG" | tr '\n' ' ')"
echo "transmit looks: all cases passed"
