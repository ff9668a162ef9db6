#!/usr/bin/env bash
# What the real program costs while it idles, records, plays and transmits, beside a bare
# program on the same graphics library (bench/bare_allegro.cpp: the same window, the
# sound system, a loop that sleeps 0.9 ms a pass) measured first in the same run: the
# processor time of the whole process (all its threads, also those that ended meanwhile)
# and of the X server and the sound server, as a share of one core over an interval.
# Both run under one private Xvfb, with the sound going to a private PulseAudio server
# that consumes it in real time; KESTRA has the simulated band as its receiver.
#
#   bench/cpu_bench.sh [SECONDS]     # each activity is measured for SECONDS (default 20)
#
# Targets: idle, the whole process at most half the bare program's share and at most 120
# wake-ups a second of the main thread; recording, playing and transmitting at most the
# bare program's share. A thread's wake-ups are its voluntary context switches: each
# sleep of a loop pass ends in one, and so does any other wait of that thread.
# Per thread: the time on the processor and the wake-ups a second, in the order the
# threads were made: the main thread, the graphics library's background thread and its
# timer thread, then the sound output's (ALSA to PulseAudio) and the capture thread; the
# library's threads are the same in both programs.
. "$(dirname "$0")/../tests/e2e/lib.sh"

interval=${1:-20}
ini_set Period 0
ini_set AutoRecord 0
ini_set LoopRecording 0
ini_set TXPort 1  # PTT on COM1, which writes its line changes to a log
ini_set PTTActive 1

clock_ticks=$(getconf CLK_TCK)
# Processor time of a process, all threads, in s (utime + stime).
process_s() { awk -v hz="$clock_ticks" '{ print ($14 + $15) / hz }' "/proc/$1/stat"; }
# "TID ON_CPU_NS VOLUNTARY_SWITCHES" of every thread of process $1, oldest first.
threads() {
    local t
    for t in /proc/"$1"/task/*; do
        echo "$(cut -d' ' -f22 "$t/stat") ${t##*/} $(cut -d' ' -f1 "$t/schedstat") $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status")"
    done 2>/dev/null | sort -n -k1,1 -k2,2 | cut -d' ' -f2-
}

# measure NAME PID [TARGET_PERCENT]: one interval of the running process PID; the
# process's share is printed beside TARGET_PERCENT when one is given.
measure() {
    local name=$1 pid=$2 target=${3:-} before after p0 p1 x0 x1 s0 s1 t0 t1
    before=$(threads "$pid")
    p0=$(process_s "$pid")
    x0=$(process_s "$XVFB_PID")
    s0=$(process_s "$PULSE_PID")
    t0=$(date +%s.%N)
    sleep "$interval"
    t1=$(date +%s.%N)
    p1=$(process_s "$pid")
    x1=$(process_s "$XVFB_PID")
    s1=$(process_s "$PULSE_PID")
    after=$(threads "$pid")
    awk -v name="$name" -v wall="$t0 $t1" -v p="$p0 $p1" -v x="$x0 $x1" -v s="$s0 $s1" -v main="$pid" \
        -v target="$target" -v wake_target="$WAKE_TARGET" '
        function span(pair, a) { split(pair, a, " "); return a[2] - a[1] }
        BEGIN { wall = span(wall); p = span(p); x = span(x); s = span(s) }
        FNR == NR { cpu[$1] = $2; sw[$1] = $3; next }
        ($1 in cpu) {
            line = line sprintf("  thread %d: %.2f %% %.0f wake-ups/s\n", ++n, ($2 - cpu[$1]) / 1e7 / wall, ($3 - sw[$1]) / wall)
            if ($1 == main) wakes = ($3 - sw[$1]) / wall
        }
        END {
            share = 100 * p / wall
            printf "%-26s process %.2f %%", name, share
            if (target != "") printf " (target <= %.2f %%: %s)", target, share <= target ? "met" : "missed"
            printf "  main thread %.0f wake-ups/s", wakes
            if (wake_target != "") printf " (target <= %d: %s)", wake_target, wakes <= wake_target ? "met" : "missed"
            printf "  X server %.2f %%  sound server %.2f %%  (%.1f s)\n", 100 * x / wall, 100 * s / wall, wall
            printf "%s", line
            if (name == "bare program") print share > "'"$RUN/bare_share"'"
        }' <(echo "$before") <(echo "$after")
}

BARE_BIN=${BARE_BIN:-$KESTRA_SRC/build/bench/bare_allegro}
[ -x "$BARE_BIN" ] || fail "no $BARE_BIN: build the bench folder first"

start_sound_server
start_display
(cd "$RUN" && exec env ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$RUN/alsa.conf" "$BARE_BIN" </dev/null >"$RUN/bare.out" 2>&1) &
BARE_PID=$!
sleep 3
kill -0 "$BARE_PID" 2>/dev/null || fail "the bare program ended: $(cat "$RUN/bare.out")"
WAKE_TARGET=
measure "bare program" "$BARE_PID"
kill "$BARE_PID"
wait "$BARE_PID" 2>/dev/null || true
bare=$(cat "$RUN/bare_share")
half=$(awk -v b="$bare" 'BEGIN { print b / 2 }')

start_kestra -KESTRA_PORTLOG KESTRA_CAPTURE=sim
wait_window
sleep 2
WAKE_TARGET=120
measure idle "$KESTRA_PID" "$half"
WAKE_TARGET=

key r
sleep 1
measure recording "$KESTRA_PID" "$bare"

key s
sleep 1
key p
sleep 1
measure playing "$KESTRA_PID" "$bare"

key 1
sleep 1
tail -n 1 "$RUN/com1.log" | grep -q "DTR=1" || fail "message 1 did not key the transmitter"
measure "playing and transmitting" "$KESTRA_PID" "$bare"

key s
sleep 1
measure transmitting "$KESTRA_PID" "$bare"

key o
tail -n 1 "$RUN/com1.log" | grep -q "DTR=0" || fail "the transmitter was not released"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
