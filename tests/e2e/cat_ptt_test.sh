#!/usr/bin/env bash
# PTT through a radio's CAT interface: KESTRA_COM1=rigctld:PORT keys the test's own
# rigctld (Hamlib's dummy rig) and every way out leaves it released, the crash included,
# read back with rigctl's "t". A rigctld that is not running is named at start-up, and a
# release does not stall the sound.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

RIGCTLD_PID=
trap '[ -n "$RIGCTLD_PID" ] && kill "$RIGCTLD_PID" 2>/dev/null; cleanup' EXIT

# listening PORT: something accepts connections on the loopback port.
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# start_rigctld: the dummy rig with CAT PTT on a free loopback port, set in PORT.
start_rigctld() {
    local try i
    for ((try = 0; try < 20; try++)); do
        PORT=$((20000 + RANDOM % 40000))
        listening "$PORT" && continue
        rigctld -m 1 -P RIG -T 127.0.0.1 -t "$PORT" >"$RUN/rigctld.log" 2>&1 &
        RIGCTLD_PID=$!
        for ((i = 0; i < 50; i++)); do
            listening "$PORT" && return 0
            kill -0 "$RIGCTLD_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$RIGCTLD_PID" 2>/dev/null || true
        RIGCTLD_PID=
    done
    fail "rigctld did not start: $(cat "$RUN/rigctld.log")"
}

# ptt: the dummy rig's PTT as rigctld reports it (0 or 1).
ptt() { rigctl -m 2 -r "127.0.0.1:$PORT" t; }

expect_ptt() { expect_soon "$1" "$2: the rig's PTT" ptt; }  # STATE WHAT

ini_set Period 0
ini_set AutoRecord 0
ini_set PTTActive 1
ini_set TXPort 1

# A rigctld that is not there: named before "Press any key", and the program runs.
start_rigctld
dead=$PORT
kill "$RIGCTLD_PID"
wait "$RIGCTLD_PID" 2>/dev/null || true
RIGCTLD_PID=
start_kestra KESTRA_COM1="rigctld:$dead"
wait_window
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "without rigctld: exit status $STATUS"
grep -q "^PTT port COM1 (rigctld:$dead): cannot reach rigctld: .*; transmissions run without PTT.$" "$RUN/err" ||
    fail "the missing rigctld is not named: $(cat "$RUN/err")"

start_rigctld
rigctl -m 2 -r "127.0.0.1:$PORT" T 1
start_kestra KESTRA_COM1="rigctld:$PORT"
wait_window
expect_ptt 0 "start-up"
click 605 428
expect_ptt 1 "TUN"
key o
expect_ptt 0 "STOP"
! grep -q "PTT port" "$RUN/err" || fail "unexpected PTT errors: $(cat "$RUN/err")"

click 605 428
expect_ptt 1 "TUN before QUIT"
click 610 266
key y
wait_exit
[ "$STATUS" = 0 ] || fail "QUIT: exit status $STATUS"
expect_ptt 0 "QUIT answered y"

# way_out HOW STATUS: keys by message 1, leaves by HOW (a key or a signal), expects STATUS.
way_out() {
    start_kestra KESTRA_COM1="rigctld:$PORT"
    wait_window
    key 1
    expect_ptt 1 "message 1 before $1"
    case $1 in
        SIG*) kill -s "${1#SIG}" "$KESTRA_PID" ;;
        *) key "$1" ;;
    esac
    wait_exit
    [ "$STATUS" = "$2" ] || fail "$1: exit status $STATUS"
    expect_ptt 0 "$1"
}

way_out alt+x 0
way_out SIGTERM 1
way_out SIGSEGV $((128 + $(kill -l SEGV)))

# STOP during a playback: Hamlib answers a PTT off through rigctld only after about
# 100 ms, longer than the playback stream's two buffers (93 ms at 44100 Hz with 2048
# samples), which must go on being refilled meanwhile: no buffer of the noise played
# back on the left channel may be heard twice. The sound goes to a real-time server.
sox -n -r 11025 -b 8 -e unsigned-integer -c 1 "$RUN/noise.wav" synth 30 whitenoise vol 0.7
ini_set SampleRate 44100
ini_set PlayBuffer 2048
start_sound_server
start_kestra KESTRA_COM1="rigctld:$PORT" KESTRA_CAPTURE="wav:$RUN/noise.wav"
wait_window
key r
sleep 4
key s
sleep 0.5
record_output "$RUN/out.raw"
frames() { echo $(($(stat -c %s "$RUN/out.raw") / 4)); }
key p
sleep 0.8
key 1
expect_ptt 1 "message 1 during the playback"
sleep 0.5
from=$(frames)
key o
expect_ptt 0 "STOP during the playback"
sleep 0.8
to=$(frames)
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "playback: exit status $STATUS"
kill "$PAREC_PID" && wait "$PAREC_PID" 2>/dev/null || true
PAREC_PID=
read -r repeats first k loud <<<"$("$KESTRA_REPEATS" "$RUN/out.raw" 0 2048 4 "$from" "$to")"
echo "STOP during the playback: $repeats repeated windows of $loud with sound"
[ "$loud" -gt 11025 ] || fail "less than a quarter of a second of playback to look at"
[ "$repeats" = 0 ] || fail "the release stalled the playback: $repeats windows played again"
echo "CAT PTT: all cases passed"
