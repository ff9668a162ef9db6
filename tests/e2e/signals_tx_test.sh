#!/usr/bin/env bash
# Every signal that would end or stop the program, sent while it transmits, finds the PTT
# line released: those it ends by go through the clean-up (status 1, the signal named),
# the crashes end by their own signal, SIGPIPE is ignored, and a stop (SIGTSTP, SIGTTIN,
# SIGTTOU) releases the line and ends the transmission before the process stops, so that
# on SIGCONT the station is idle and the screen shows it.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

periods_with_ptt 0 0

# The program in a process group of its own under this shell, so that a stop signal
# stops it (the system discards stops sent to an orphaned group).
cat >"$RUN/own_group" <<SH
#!/bin/sh
exec python3 -c 'import os, sys; os.setpgid(0, 0); os.execv(sys.argv[1], sys.argv[1:])' "$KESTRA_BIN"
SH
chmod +x "$RUN/own_group"
KESTRA_BIN="$RUN/own_group"

last_state() { log_states "$LOG" | tail -n 1; }
proc_state() { awk '{ print $3 }' "/proc/$KESTRA_PID/stat"; }

# signal, what the program does with it: "clean" (status 1 through the clean-up, the
# signal named as the third word says, or by its own name), "crash" (ends by the
# signal), "ignored"
SIGNALS="
INT clean
TERM clean
HUP clean
QUIT clean
USR1 clean
USR2 clean
ALRM clean
VTALRM clean
PROF clean
XCPU clean
XFSZ clean
PWR clean
STKFLT clean
IO clean POLL
RTMIN+5 clean
RTMAX clean RTMIN+$(($(kill -l RTMAX) - $(kill -l RTMIN)))
SEGV crash
BUS crash
FPE crash
ABRT crash
ILL crash
TRAP crash
SYS crash
PIPE ignored
"
while read -r sig how name; do
    [ -n "$sig" ] || continue
    start_transmitting
    kill -s "$sig" "$KESTRA_PID"
    case $how in
        clean)
            wait_exit
            [ "$STATUS" = 1 ] || fail "SIG$sig: exit status $STATUS"
            expect_out "KESTRA stopped by signal ${name:-$sig}."
            ;;
        crash)
            wait_exit
            [ "$STATUS" = $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: exit status $STATUS"
            ;;
        ignored)
            sleep 1
            kill -0 "$KESTRA_PID" 2>/dev/null || fail "SIG$sig ended the program"
            [ "$(last_state)" = "DTR=1 RTS=1" ] || fail "SIG$sig: the transmission did not go on"
            key alt+x
            wait_exit
            [ "$STATUS" = 0 ] || fail "SIG$sig, then Alt+X: exit status $STATUS"
            ;;
    esac
    [ "$(last_state)" = "DTR=0 RTS=0" ] || fail "SIG$sig: PTT left keyed ($(log_states "$LOG" | tr '\n' ' '))"
    echo "SIG$sig: $how, released"
done <<<"$SIGNALS"

# The stops: stopped with the line released and the tone ended; continued idle, SEND 3
# drawn raised again, and the program answers as before.
for sig in TSTP TTIN TTOU; do
    start_transmitting
    kill -s "$sig" "$KESTRA_PID"
    for ((i = 0; i < 50; i++)); do [ "$(proc_state)" = T ] && break; sleep 0.1; done
    [ "$(proc_state)" = T ] || fail "SIG$sig: the program did not stop (state $(proc_state))"
    [ "$(last_state)" = "DTR=0 RTS=0" ] || fail "SIG$sig: stopped with PTT keyed"
    sleep 1
    kill -s CONT "$KESTRA_PID"
    sleep 1
    [ "$(proc_state)" != T ] || fail "SIG$sig: still stopped after SIGCONT"
    hover 400 250
    shot "$RUN/continued.png"
    expect_pixel "$RUN/continued.png" 542 354 4 "SIG$sig, continued: SEND 3"
    [ "$(last_state)" = "DTR=0 RTS=0" ] || fail "SIG$sig: PTT keyed again after SIGCONT"
    key 3
    sleep 0.5
    [ "$(last_state)" = "DTR=1 RTS=1" ] || fail "SIG$sig, continued: message 3 did not key PTT"
    key alt+x
    wait_exit
    [ "$STATUS" = 0 ] || fail "SIG$sig, continued, then Alt+X: exit status $STATUS"
    [ "$(last_state)" = "DTR=0 RTS=0" ] || fail "SIG$sig: PTT left keyed at the end"
    echo "SIG$sig: stopped released, continued idle"
done
echo "signals while transmitting: all cases passed"
