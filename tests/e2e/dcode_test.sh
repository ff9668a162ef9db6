#!/usr/bin/env bash
# Decoder=1: a recording of the simulated band at a fixed seed is read at its end into
# pings.log, whose texts hold what the truth file says the pings carried; Dcode reads the
# shown buffer onto the "Decoded:" line; FFT of a band ping names its tone within 10 Hz, and
# FFT of a 1000 Hz tone marks 1000 +- 10 Hz. Without the key the FFT and Dcode buttons stay
# greyed and d and f do nothing.
. "$(dirname "$0")/lib.sh"
ini_set Period 0
ini_set LoopRecording 0
ini_set AutoRecord 1
base_ini="$RUN/kestra.ini.base"
cp "$RUN/kestra.ini" "$base_ini"

# 1. The band, read at the end of a recording.
echo "Decoder=1" >>"$RUN/kestra.ini"
record_band_read "$RUN/truth.txt"
lines=$(wc -l <"$RUN/pings.log")
# Every line: date, time, UTC, start s, width ms, peak dB, tone Hz, speed lpm, text.
grep -qvE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} UTC +[0-9.]+ s +[0-9]+ ms +[-+][0-9]+ dB +[0-9.]+ Hz +[0-9]+ lpm  ' \
    "$RUN/pings.log" && fail "a line of pings.log is not in its form: $(head -n 3 "$RUN/pings.log")"
read_all=$(sed -E 's/.* lpm  //' "$RUN/pings.log" | tr -d ' \n')
# A truth ping counts as read when five of its letters in a row stand in pings.log.
matched=0 named=0
while read -r time sample width snr tone lpm text; do
    [[ $time == \#* ]] && continue
    want=$(letters "$text")
    [ ${#want} -ge 5 ] || continue
    named=$((named + 1))
    for ((k = 0; k + 5 <= ${#want}; k++)); do
        [[ $read_all == *"${want:k:5}"* ]] && { matched=$((matched + 1)); break; }
    done
done <"$RUN/truth.txt"
[ "$named" -ge 1 ] || fail "the truth names no ping of five letters or more"
[ "$matched" -ge 1 ] || fail "none of $named truth texts in pings.log: $(cat "$RUN/pings.log")"
echo "pings.log: $lines lines; of $named truth pings of five letters or more, $matched read"

# Dcode on the shown buffer: the Decoded: line gets a text, and the button comes back up.
shot "$RUN/before.png"
[ "$(count_colour "$RUN/before.png" 226 211 412 9 1)" -gt 0 ] || fail "the automatic reading left the Decoded: line empty"
key d
sleep 3
shot "$RUN/dcode.png"
[ "$(count_colour "$RUN/dcode.png" 226 211 412 9 1)" -gt 0 ] || fail "Dcode left the Decoded: line empty"

# FFT of a keyed ping: the pick (right button) 0.4 s into a ping of 1.2 s or more that no
# other ping overlaps there, and the spectrum from it names the tone the truth gives it,
# within 10 Hz. The waveform shows the 65 s buffer, 716800 samples, over 489 columns.
read -r at sent < <(awk '!/^#/ { s[NR] = $2; w[NR] = $3; t[NR] = $5; n = NR }
    END { for (i = 1; i <= n; i++) { if (w[i] < 1.2) continue; ok = 1
              for (j = 1; j <= n; j++) if (j != i && s[j] + w[j] * 11025 > s[i] && s[j] < s[i] + 13230) ok = 0
              if (ok) { print s[i] + 4410, t[i]; exit } } }' "$RUN/truth.txt")
[ -n "$sent" ] || fail "the truth names no lone ping of 1.2 s or more: $(cat "$RUN/truth.txt")"
click $((151 + at * 489 / 716800)) 150 3
key f
sleep 1
shot "$RUN/fft_ping.png"
tone_text=$(convert "$RUN/fft_ping.png" ppm:- | "$KESTRA_READOUT" "$(colour 1)" 154 202 16)
[[ $tone_text =~ ^Tone:\ +([0-9]+\.[0-9])\ Hz$ ]] || fail "FFT of a ping: the read-out \"$tone_text\" names no tone"
heard=${BASH_REMATCH[1]}
awk -v h="$heard" -v s="$sent" 'BEGIN { exit !(h - s <= 10 && s - h <= 10) }' ||
    fail "FFT of a ping: tone $heard Hz, the truth's $sent Hz: $(cat "$RUN/truth.txt")"
echo "FFT of a ping: $heard Hz, the truth $sent Hz"
key f
sleep 1
key alt+x
wait_exit

# 2. FFT of a 1000 Hz tone: the green mark within 10 Hz of it, and nowhere else. Without
# AutoRecord no reading keeps FFT waiting.
cp "$base_ini" "$RUN/kestra.ini"
ini_set AutoRecord 0
echo "Decoder=1" >>"$RUN/kestra.ini"
sox -n -r 11025 -c 1 -b 8 -e unsigned-integer "$RUN/tone.wav" synth 3 sine 1000 vol 0.5
start_kestra KESTRA_CAPTURE="wav:$RUN/tone.wav"
wait_window
key r
sleep 2
key s
sleep 1
key f
sleep 1
shot "$RUN/fft.png"
# Columns of 990 and 1010 Hz: 151 + f / 5512.5 * 488.
lo=$((151 + 990 * 488 * 2 / 11025)) hi=$((151 + (1010 * 488 * 2 + 11024) / 11025))
near=$(count_colour "$RUN/fft.png" "$lo" 60 $((hi - lo + 1)) 1 2)
all=$(count_colour "$RUN/fft.png" 151 60 488 1 2)
[ "$near" -ge 1 ] && [ "$near" = "$all" ] || fail "FFT: the mark is not at 1000 +- 10 Hz (columns $lo..$hi: $near, row: $all)"
key f
sleep 1
shot "$RUN/back.png"
[ "$(count_colour "$RUN/back.png" 151 60 488 1 2)" = 0 ] || fail "FFT again left the spectrum"
expect_pixel "$RUN/back.png" 400 115 1 "the waveform's centre line"
key alt+x
wait_exit

# 3. Without the key: greyed and inert.
cp "$base_ini" "$RUN/kestra.ini"
start_kestra KESTRA_CAPTURE="wav:$RUN/tone.wav"
wait_window
shot "$RUN/plain.png"
key f
key d
shot "$RUN/plain2.png"
a=$(convert "$RUN/plain.png" -crop 640x222+0+0 +repage rgb:- | md5sum)
b=$(convert "$RUN/plain2.png" -crop 640x222+0+0 +repage rgb:- | md5sum)
[ "$a" = "$b" ] || fail "without Decoder=1, f and d changed the screen"
# The labels FFT and Dcode in dark grey, as the Parts draw them.
for label in "16 24" "55 40"; do
    set -- $label
    [ "$(count_colour "$RUN/plain.png" "$1" 62 "$2" 8 6)" -gt 0 ] || fail "label at x $1 not greyed"
    [ "$(count_colour "$RUN/plain.png" "$1" 62 "$2" 8 1)" = 0 ] || fail "label at x $1 drawn live"
done
[ ! -e "$RUN/pings.log" ] || [ "$(wc -l <"$RUN/pings.log")" = "$lines" ] || fail "pings.log written without the key"
key alt+x
wait_exit
echo "dcode: all cases passed"
