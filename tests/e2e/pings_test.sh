#!/usr/bin/env bash
# The ping finder as an operator uses it, with PingFinder=1: a recording of the simulated
# band, its count on the help line, then n and b stepping the pick pointer from ping to
# ping of the band's truth file, end to end and round again, with the read-out on the
# "Decoded:" line. With Decoder=1 alone, n steps through the pings with the texts read at
# the recording's end. Without either key, n and b change nothing on the screen.
. "$(dirname "$0")/lib.sh"
ini_set SampleRate 11025
ini_set Period 0
ini_set AutoRecord 0
ini_set LoopRecording 0
base_ini="$RUN/kestra.ini.base"
cp "$RUN/kestra.ini" "$base_ini"
echo "PingFinder=1" >>"$RUN/kestra.ini"
LENGTH=716800  # samples of the main buffer with periods off: 65 s at 11025 Hz, rounded up

# pick_column FILE: the column of the pick line (green over rows 116..189), or "none".
pick_column() {
    convert "$1" -crop 488x74+151+116 +repage -depth 8 txt:- |
        awk -v w="$(colour 2)" 'NR > 1 { split($1, p, /[,:]/); split($2, a, /[(),]/)
                                         if (a[2] "," a[3] "," a[4] == w) n[p[1]]++ }
                                END { c = "none"; for (x in n) if (n[x] >= 60) c = x + 151; print c }'
}
# readout FILE: a digest of the "Decoded:" line's read-out, after the label.
readout() { convert "$1" -crop 412x8+226+212 +repage -depth 8 gray:- | md5sum | cut -d' ' -f1; }
# readout_text FILE: the read-out's text, read back from its pixels.
readout_text() { convert "$1" ppm:- | "$KESTRA_READOUT" "$(colour 1)" 226 212 51; }
# The pick line's column for a ping that starts at SAMPLE: 50 ms before it.
column_for() { echo $((151 + ($1 - 551) * 489 / LENGTH)); }

start_kestra KESTRA_CAPTURE="sim:rate=2400/h,snr=15..25,lpm=2000,seed=7" KESTRA_SIM_TRUTH="$RUN/truth.txt"
wait_window
wait_ready
key r
sleep 12
key s
sleep 2
shot "$RUN/stopped.png"
[ "$(count_colour "$RUN/stopped.png" 4 472 240 8 1)" -gt 40 ] || fail "no count on the help line after the recording"

# The truth: one line per ping after the header. The finder must find those of 40 ms
# and more but for the last, which the stop may cut, and may find shorter ones.
mapfile -t samples < <(awk '!/^#/ && $3 > 0 { print $2 }' "$RUN/truth.txt")
wanted=$(awk '!/^#/ && $3 >= 0.04' "$RUN/truth.txt" | wc -l)
[ "$wanted" -ge 3 ] || fail "the band sent $wanted pings of 40 ms or more: $(cat "$RUN/truth.txt")"

# n from no pick: each ping in turn, left to right, until the first comes round again.
columns=() digests=()
for ((i = 0; i <= ${#samples[@]} + 1; i++)); do
    key n
    sleep 0.5
    shot "$RUN/n$i.png"
    c=$(pick_column "$RUN/n$i.png")
    [ "$c" != none ] || fail "n press $((i + 1)): no pick line"
    text=$(readout_text "$RUN/n$i.png")
    [[ $text =~ ^[0-9]+\.[0-9]{2}\ s\ \ [0-9]+\ ms\ \ [-+][0-9]+\ dB\ \ [0-9]+\ Hz\ \ \(([0-9]+)\ of\ [0-9]+\)$ ]] ||
        fail "n press $((i + 1)): the read-out \"$text\" is not a ping's report"
    if ((i > 0)) && [ "$c" = "${columns[0]}" ]; then break; fi
    columns+=("$c")
    digests+=("$(readout "$RUN/n$i.png")")
done
found=${#columns[@]}
[ "$c" = "${columns[0]}" ] || fail "n never came back to the first ping: columns ${columns[*]}; truth $(cat "$RUN/truth.txt")"
[ "$(readout "$RUN/n$i.png")" = "${digests[0]}" ] || fail "the first ping's read-out changed when n came round"
((found >= wanted - 1 && found <= ${#samples[@]})) ||
    fail "n stepped through $found pings, the truth has $wanted of 40 ms or more: columns ${columns[*]}"
for ((k = 0; k < found; k++)); do
    near=
    for s in "${samples[@]}"; do
        want=$(column_for "$s")
        ((${columns[k]} >= want - 2 && ${columns[k]} <= want + 2)) && near=$want
    done
    [ -n "$near" ] || fail "ping $((k + 1)): pick at column ${columns[k]}, where the truth has no ping: $(cat "$RUN/truth.txt")"
    ((k == 0)) || ((${columns[k]} > ${columns[k - 1]})) || fail "n went back from ping $k to ping $((k + 1))"
    ((k == 0)) || [ "${digests[k]}" != "${digests[k - 1]}" ] || fail "pings $k and $((k + 1)) read out alike"
done

# b from the first: the last, then the one before it.
for want in $((found - 1)) $((found - 2)); do
    key b
    sleep 0.5
    shot "$RUN/b$want.png"
    [ "$(pick_column "$RUN/b$want.png")" = "${columns[want]}" ] || fail "b did not go to ping $((want + 1))"
    [ "$(readout "$RUN/b$want.png")" = "${digests[want]}" ] || fail "b: the read-out of ping $((want + 1)) differs"
done
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "Alt+X: status $STATUS"


# With Decoder=1 alone and AutoRecord, the recording is read at its end, and n steps from
# ping to ping with their texts on the "Decoded:" line, read back from its pixels: each
# read-out ends with its place, "(k of N)", and one at least holds five letters in a row
# of a text that the truth file says a ping carried.
cp "$base_ini" "$RUN/kestra.ini"
ini_set AutoRecord 1
echo "Decoder=1" >>"$RUN/kestra.ini"
record_band_read "$RUN/truth2.txt"
truths=()
while read -r time sample width snr tone lpm text; do
    [[ $time == \#* ]] && continue
    want=$(letters "$text")
    [ ${#want} -ge 5 ] && truths+=("$want")
done <"$RUN/truth2.txt"
[ ${#truths[@]} -ge 1 ] || fail "the truth names no ping of five letters or more: $(cat "$RUN/truth2.txt")"
lines=() named=0 total=0
for ((k = 1; k <= 30; k++)); do
    key n
    sleep 0.5
    shot "$RUN/d$k.png"
    line=$(readout_text "$RUN/d$k.png")
    lines+=("$line")
    # A ping read: peak, width, its text and its place; one not read: the finder's report.
    if [[ $line =~ ^[-+][0-9]+\ dB\ [0-9]+\ ms\ \ (.+)\ \ \(([0-9]+)\ of\ ([0-9]+)\)$ ]]; then
        read=$(letters "${BASH_REMATCH[1]}") place=${BASH_REMATCH[2]} total=${BASH_REMATCH[3]}
        for want in "${truths[@]}"; do
            for ((c = 0; c + 5 <= ${#want}; c++)); do
                [[ $read == *"${want:c:5}"* ]] && { named=$((named + 1)); break 2; }
            done
        done
    elif [[ $line =~ \ Hz\ \ \(([0-9]+)\ of\ ([0-9]+)\)$ ]]; then
        place=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    else
        fail "n press $k: the read-out \"$line\" is neither a text nor a ping's report"
    fi
    [ "$place" = "$k" ] || fail "n press $k: the read-out says \"$line\""
    [ "$k" = "$total" ] && break
done
[ "$named" -ge 1 ] || fail "no read-out holds a text of the truth: $(printf '%s | ' "${lines[@]}"); truth $(cat "$RUN/truth2.txt")"
key alt+x
wait_exit

# Without either key, n and b are no keys at all.
cp "$base_ini" "$RUN/kestra.ini"
start_kestra KESTRA_CAPTURE="sim:seed=7"
wait_window
wait_ready
# the waveform panel with its read-out lines, and the help line; the clock goes on
panels() { convert "$1" \( -clone 0 -crop 490x181+150+40 \) \( -clone 0 -crop 640x8+0+472 \) -delete 0 -append -depth 8 gray:- | md5sum; }
shot "$RUN/before.png"
key n b
sleep 0.5
shot "$RUN/after.png"
[ "$(panels "$RUN/before.png")" = "$(panels "$RUN/after.png")" ] || fail "n and b drew without PingFinder=1"
key alt+x
wait_exit
echo "pings: all cases passed ($found pings, columns ${columns[*]}; with the decoder: ${lines[*]})"
