#!/usr/bin/env bash
# What the real program costs while it idles, records, plays and transmits, beside a bare
# program on the same graphics library (bench/bare_allegro.cpp: the same window, the
# sound system, a loop that sleeps 0.9 ms a pass) that runs at the same time and is
# measured over the same intervals, so that both see the same load of the machine: the
# processor time of each whole process (all its threads, also those that ended
# meanwhile) and of the X server and the sound server they share, as a share of one core.
# Both run under one private Xvfb, with the sound going to a private PulseAudio server
# that consumes it in real time; KESTRA has the simulated band as its receiver.
#
#   bench/cpu_bench.sh [SECONDS]     # each activity is measured for SECONDS (default 20)
#
# Targets, printed beside their figures: idle, the whole process at most half the bare
# program's share and at most 120 wake-ups a second of the main thread; recording,
# playing and transmitting at most the bare program's share. A benchmark: it prints and
# does not judge. A thread's wake-ups are its voluntary context switches: each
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

# snapshot PID: "process S" and "TID ON_CPU_NS VOLUNTARY_SWITCHES" lines of the process.
snapshot() { echo "process $(process_s "$1")"; threads "$1"; }

# report NAME PID BEFORE AFTER WALL [TARGET_PERCENT [WAKE_TARGET]]: one process's line
# and its threads' lines; the share is printed beside the targets given.
report() {
    awk -v name="$1" -v main="$2" -v wall="$5" -v target="${6:-}" -v wake_target="${7:-}" '
        FNR == NR { if ($1 == "process") p0 = $2; else { cpu[$1] = $2; sw[$1] = $3 }; next }
        $1 == "process" { p = $2 - p0; next }
        ($1 in cpu) {
            line = line sprintf("    thread %d: %.2f %% %.0f wake-ups/s\n", ++n, ($2 - cpu[$1]) / 1e7 / wall, ($3 - sw[$1]) / wall)
            if ($1 == main) wakes = ($3 - sw[$1]) / wall
        }
        END {
            share = 100 * p / wall
            printf "  %-22s %.2f %%", name, share
            if (target != "") printf " (target <= %.2f %%)", target
            printf "  main thread %.0f wake-ups/s", wakes
            if (wake_target != "") printf " (target <= %d)", wake_target
            printf "\n%s", line
        }' <(echo "$3") <(echo "$4")
}

# measure ACTIVITY TARGET_SHARE: one interval of both programs; TARGET_SHARE is "half"
# (idle: half the bare program's share, and the wake-up target) or "bare".
measure() {
    local kb ka bb ba x0 x1 s0 s1 t0 t1 wall bare target
    kb=$(snapshot "$KESTRA_PID")
    bb=$(snapshot "$BARE_PID")
    x0=$(process_s "$XVFB_PID")
    s0=$(process_s "$PULSE_PID")
    t0=$(date +%s.%N)
    sleep "$interval"
    t1=$(date +%s.%N)
    ka=$(snapshot "$KESTRA_PID")
    ba=$(snapshot "$BARE_PID")
    x1=$(process_s "$XVFB_PID")
    s1=$(process_s "$PULSE_PID")
    wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
    bare=$(awk -v a="$(echo "$bb" | head -n 1)" -v b="$(echo "$ba" | head -n 1)" -v w="$wall" \
        'BEGIN { split(a, x, " "); split(b, y, " "); print 100 * (y[2] - x[2]) / w }')
    target=$bare
    [ "$2" = half ] && target=$(awk -v b="$bare" 'BEGIN { print b / 2 }')
    awk -v n="$1" -v w="$wall" -v x="$x0 $x1" -v s="$s0 $s1" 'BEGIN { split(x, a, " "); split(s, b, " ");
        printf "%s (%.1f s): X server %.2f %%, sound server %.2f %%\n", n, w, 100 * (a[2] - a[1]) / w, 100 * (b[2] - b[1]) / w }'
    report "bare program" "$BARE_PID" "$bb" "$ba" "$wall"
    report KESTRA "$KESTRA_PID" "$kb" "$ka" "$wall" "$target" "$([ "$2" = half ] && echo 120)"
}

BARE_BIN=${BARE_BIN:-$KESTRA_SRC/build/bench/bare_allegro}
[ -x "$BARE_BIN" ] || fail "no $BARE_BIN: build the bench folder first"

start_sound_server
start_kestra -KESTRA_PORTLOG KESTRA_CAPTURE=sim
wait_window
# After KESTRA's window is found: the bare program's window has the same size. It ends
# at a key; the keys go to KESTRA's window, which has the focus.
(cd "$RUN" && exec env ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$RUN/alsa.conf" "$BARE_BIN" </dev/null >"$RUN/bare.out" 2>&1) &
BARE_PID=$!
sleep 2
kill -0 "$BARE_PID" 2>/dev/null || fail "the bare program ended: $(cat "$RUN/bare.out")"
measure idle half

key r
sleep 1
measure recording bare

key s
sleep 1
key p
sleep 1
measure playing bare

key 1
sleep 1
tail -n 1 "$RUN/com1.log" | grep -q "DTR=1" || fail "message 1 did not key the transmitter"
measure "playing and transmitting" bare

key s
sleep 1
measure transmitting bare

key o
tail -n 1 "$RUN/com1.log" | grep -q "DTR=0" || fail "the transmitter was not released"
kill "$BARE_PID"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
