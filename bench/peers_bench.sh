#!/usr/bin/env bash
# The fills beside two other programs that make the same kind of sound, in processor time
# per sample of audio made, and each as a multiple of memcpy of a stream buffer (4096
# samples) measured in the same run:
#   slowed-down playback: sox `speed 0.5` over ten minutes of 8-bit mono at 44100 Hz
#     (random samples, raw in, raw to a pipe), per output sample, against puni_playback at
#     half speed (speed -1) with no tone, and with tone 10;
#   keyed Morse: ebook2cw at 400 wpm (2000 lpm), 44100 Hz, with its encoder switched off
#     (-X), per sample of the audio it says it made, against puni_tx_signal at 2000 lpm
#     from the sine table and computed (FPU=1).
# The peers' times include their start-up, under 1 % of runs this long.
#
#   bench/peers_bench.sh        # after a build; the fills come from build/bench/fills_bench
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bench=${KESTRA_BENCH:-$top/build/bench/fills_bench}
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TIMEFORMAT='%U %S'

# cpu_s COMMAND...: the processor time of COMMAND in s (user + system), its output dropped.
cpu_s() { { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'; }

rate=44100
seconds=600
head -c $((rate * seconds)) /dev/urandom >"$work/in.raw"
raw=(-t raw -r $rate -e unsigned-integer -b 8 -c 1)
sox_s=$(cpu_s sox "${raw[@]}" "$work/in.raw" "${raw[@]}" "$work/out.raw" speed 0.5)
sox_samples=$(stat -c %s "$work/out.raw")
rm -f "$work/out.raw"

awk 'BEGIN { srand(1); split("CQ DE VARGO K TEST RRR 73 TU 599 QSL", w, " ");
             for (i = 0; i < 200000; i++) printf "%s ", w[int(rand() * 10) + 1]; print "" }' >"$work/words.txt"
(cd "$work" && HOME="$work" ebook2cw -w 400 -s $rate -X -c "" words.txt >"$work/ebook2cw.log" 2>&1) || true
ebook_s=$(cd "$work" && HOME="$work" cpu_s ebook2cw -w 400 -s $rate -X -c "" words.txt)
ebook_audio_s=$(awk -F'total time: ' '/total time/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/ebook2cw.log")
ebook_samples=$(awk -v s="$ebook_audio_s" -v r=$rate 'BEGIN { print s * r }')

"$bench" --benchmark_filter='BM_PuniPlayback/tone:(0|10)/speed:-1$|BM_PuniTxSignal/fpu:./tune:0/lpm:2000/hz:44100$' \
    --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null >"$work/fills.csv"
# fill NAME COUNTER: a counter of one benchmark, from the CSV whose header names the columns.
fill() {
    awk -F, -v name="\"$1\"" -v key="\"$2\"" '
        $1 == "name" { for (i = 1; i <= NF; i++) column[$i] = i; next }
        $1 == name { print $column[key]; exit }' "$work/fills.csv"
}

memcpy=$(fill BM_PuniPlayback/tone:0/speed:-1 memcpy_ns)
memset=$(fill BM_PuniPlayback/tone:0/speed:-1 memset_ns)
row() { awk -v what="$1" -v ns="$2" -v target="$3" -v m="$memcpy" 'BEGIN { printf "%-52s %8.3f ns %9.1f x memcpy   %s\n", what, ns, ns / m, target }'; }
echo "what                                                  a sample     multiple    target"
row "memset of a stream buffer" "$memset" ""
row "memcpy of a stream buffer" "$memcpy" ""
row "puni_playback, half speed" "$(fill BM_PuniPlayback/tone:0/speed:-1 ns_per_sample)" "<= 1 ns"
row "puni_playback, half speed, tone 10" "$(fill BM_PuniPlayback/tone:10/speed:-1 ns_per_sample)" "<= 1 ns"
row "sox speed 0.5" "$(awk -v t="$sox_s" -v n="$sox_samples" 'BEGIN { print t * 1e9 / n }')" ""
row "puni_tx_signal, 2000 lpm, sine table" "$(fill BM_PuniTxSignal/fpu:0/tune:0/lpm:2000/hz:44100 ns_per_sample)" "<= 0.25 ns"
row "puni_tx_signal, 2000 lpm, computed (FPU=1)" "$(fill BM_PuniTxSignal/fpu:1/tune:0/lpm:2000/hz:44100 ns_per_sample)" "<= 2 ns"
row "ebook2cw, 400 wpm, no encoder" "$(awk -v t="$ebook_s" -v n="$ebook_samples" 'BEGIN { print t * 1e9 / n }')" ""
