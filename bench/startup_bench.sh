#!/usr/bin/env bash
# Start-up to the first main-loop pass: KESTRA beside the bare program on the same graphics
# library (bench/bare_allegro.cpp: the library, the sound system, the same window), run
# in turn under one private Xvfb with the sound going to a private PulseAudio server, as
# cpu_bench.sh runs them. The time runs from just before the program is started to the
# beginning of its first main-loop pass, its first question for a key (the preloaded
# build/bench/libfirst_pass.so notes it and ends the program there). KESTRA starts as an
# operator starts it, with the European template, the simulated band, and the key that
# answers "Press any key" waiting on its input.
#
#   bench/startup_bench.sh [RUNS]     # RUNS starts of each program (default 20)
#
# Printed: the median and the fastest start of each, in ms. KESTRA's first sleep is the
# 100 ms that start-up shows the "Generate texts" button pressed, after every panel but
# the messages, the waveform and the PTT button is drawn; its first pass comes after it.
. "$(dirname "$0")/../tests/e2e/lib.sh"

runs=${1:-20}
BARE_BIN=${BARE_BIN:-$KESTRA_SRC/build/bench/bare_allegro}
SHIM=${FIRST_PASS:-$KESTRA_SRC/build/bench/libfirst_pass.so}
for f in "$BARE_BIN" "$SHIM"; do [ -e "$f" ] || fail "no $f: build the bench folder first"; done

start_sound_server
start_display
common=(ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$RUN/alsa.conf" LD_PRELOAD="$SHIM")
kestra=(BLASTER="A220 I7 D1 T4" KESTRA_CAPTURE=sim KESTRA_MIXER=none KESTRA_COM1="log:$RUN/com1.log")

# once NAME PROGRAM [VAR=VALUE...]: one start, its time appended to $RUN/NAME.
once() {
    local name=$1 program=$2
    shift 2
    (cd "$RUN" && FIRST_PASS_OUT="$RUN/$name" FIRST_PASS_T0=$EPOCHREALTIME \
        exec env "${common[@]}" "$@" "$program" <"$RUN/stdin" >"$RUN/$name.out" 2>&1) || true
}

for ((i = 0; i < runs; i++)); do
    once bare "$BARE_BIN"
    once kestra "$KESTRA_BIN" "${kestra[@]}"
done
for name in bare kestra; do
    [ "$(grep -c '^pass ' "$RUN/$name" 2>/dev/null || echo 0)" -eq "$runs" ] ||
        fail "$name did not reach its first pass every time: $(tail -n 5 "$RUN/$name.out")"
done

# stats NAME MOMENT: the median and the fastest of the moment's times, ms.
stats() {
    awk -v m="$2" '$1 == m { print $2 * 1000 }' "$RUN/$1" | sort -n |
        awk '{ t[NR] = $1 } END { printf "%.1f %.1f", t[int((NR + 1) / 2)], t[1] }'
}
row() { printf "%-52s %7.1f ms %7.1f ms\n" "$@"; }
read -r bare_median bare_best <<<"$(stats bare pass)"
read -r pass_median pass_best <<<"$(stats kestra pass)"
read -r sleep_median sleep_best <<<"$(stats kestra sleep)"
printf "%-52s %10s %10s\n" "start-up, $runs runs each" "median" "fastest"
row "bare program: to its first pass" "$bare_median" "$bare_best"
row "KESTRA: to its first sleep (Generate texts pressed)" "$sleep_median" "$sleep_best"
row "KESTRA: to its first main-loop pass" "$pass_median" "$pass_best"
row "KESTRA's first sleep after the bare program's pass" \
    "$(awk -v a="$sleep_median" -v b="$bare_median" 'BEGIN { print a - b }')" \
    "$(awk -v a="$sleep_best" -v b="$bare_best" 'BEGIN { print a - b }')"
