#!/usr/bin/env bash
# What the real program costs while it idles, records, plays and transmits: the processor
# time of the whole process (all its threads, also those that ended meanwhile) and of the
# X server, as a share of one core over an interval, and the main loop's passes a second.
# The program runs as an operator starts it, under its own Xvfb, with the sound going to a
# private PulseAudio server that consumes it in real time, and the simulated band as its
# receiver.
#
#   bench/cpu_bench.sh [SECONDS]     # each activity is measured for SECONDS (default 20)
#
# Targets, printed beside their figures: the process at most 3 % idle and 6 % in any
# activity, at least 500 passes a second. A benchmark: it prints and does not judge.
# Passes are counted from outside: each pass gives the processor away once (a sleep of
# under 1 ms), so the main thread's voluntary context switches a second are its passes;
# anything else that made the main thread wait would add to them.
# Per thread: the time on the processor and the wake-ups a second, in the order the
# threads were made: the main thread, the graphics library's background thread and its
# timer thread, then the capture thread or the sound output's (ALSA to PulseAudio).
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
# "TID ON_CPU_NS VOLUNTARY_SWITCHES" of every thread of the program, oldest first.
threads() {
    local t
    for t in /proc/"$KESTRA_PID"/task/*; do
        echo "$(cut -d' ' -f22 "$t/stat") ${t##*/} $(cut -d' ' -f1 "$t/schedstat") $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status")"
    done 2>/dev/null | sort -n -k1,1 -k2,2 | cut -d' ' -f2-
}

# measure NAME TARGET: one interval of the running program; TARGET is the most the
# process may take, in % of one core.
measure() {
    local before after p0 p1 x0 x1 s0 s1 t0 t1
    before=$(threads)
    p0=$(process_s "$KESTRA_PID")
    x0=$(process_s "$XVFB_PID")
    s0=$(process_s "$PULSE_PID")
    t0=$(date +%s.%N)
    sleep "$interval"
    t1=$(date +%s.%N)
    p1=$(process_s "$KESTRA_PID")
    x1=$(process_s "$XVFB_PID")
    s1=$(process_s "$PULSE_PID")
    after=$(threads)
    awk -v name="$1" -v target="$2" -v wall="$t0 $t1" -v p="$p0 $p1" -v x="$x0 $x1" -v s="$s0 $s1" -v main="$KESTRA_PID" '
        function span(pair, a) { split(pair, a, " "); return a[2] - a[1] }
        BEGIN { wall = span(wall); p = span(p); x = span(x); s = span(s) }
        FNR == NR { cpu[$1] = $2; sw[$1] = $3; next }
        ($1 in cpu) {
            line = line sprintf("  thread %d: %.2f %% %.0f wake-ups/s\n", ++n, ($2 - cpu[$1]) / 1e7 / wall, ($3 - sw[$1]) / wall)
            if ($1 == main) passes = ($3 - sw[$1]) / wall
        }
        END {
            printf "%-24s process %.2f %% (target <= %d %%)  X server %.2f %%  sound server %.2f %%  passes %.0f/s (target >= 500)  (%.1f s)\n",
                name, 100 * p / wall, target, 100 * x / wall, 100 * s / wall, passes, wall
            printf "%s", line
        }' <(echo "$before") <(echo "$after")
}

start_sound_server
start_kestra -KESTRA_PORTLOG KESTRA_CAPTURE=sim
wait_window
sleep 2
measure idle 3

key r
sleep 1
measure recording 6

key s
sleep 1
key p
sleep 1
measure playing 6

key 1
sleep 1
tail -n 1 "$RUN/com1.log" | grep -q "DTR=1" || fail "message 1 did not key the transmitter"
measure "playing and transmitting" 6

key s
sleep 1
measure transmitting 6

key o
tail -n 1 "$RUN/com1.log" | grep -q "DTR=0" || fail "the transmitter was not released"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
