#!/usr/bin/env bash
# WAV files as an operator uses them: a file made by sox loaded into a short buffer with
# Alt+L and played, saved again with Alt+S, Alt+S refused on an empty buffer, Alt+L
# opening its box at once, Escape in the entry, and a missing file's message.
. "$(dirname "$0")/lib.sh"

ini_set SampleRate 11025
ini_set Period 0
ini_set AutoRecord 0
mkdir -p "$RUN/WAV"
# Lower case on disk; the operator types upper case.
sox -D -n -r 11025 -b 8 -e unsigned-integer -c 1 "$RUN/WAV/tone1.wav" synth 2 sine 1000 vol 0.8
start_kestra
wait_window
hover 320 250

size() { stat -c %s "$RUN/sound.raw" 2>/dev/null || echo 0; }
# The dialog's box of Buf#2 spans (219, 32)-(339, 63); its frame is white.
box_open() { [ "$(pixel "$1" 219 32)" = "$(colour 1)" ] && [ "$(pixel "$1" 339 63)" = "$(colour 1)" ]; }

# Load into Buf#2 and play it: the left channel carries the 1000 Hz tone.
key F2
key alt+l
shot "$RUN/load_box.png"
box_open "$RUN/load_box.png" || fail "Alt+L did not open the Load box"
type_line TONE1
sleep 1
hover 320 250
shot "$RUN/loaded.png"
box_open "$RUN/loaded.png" && fail "the Load box stayed open"
[ "$(count_colour "$RUN/loaded.png" 151 41 488 149 12)" -gt 100 ] || fail "no waveform after loading"
a=$(size)
key p
sleep 3
key s
b=$(size)
[ "$b" -gt "$a" ] || fail "no sound from playing the loaded buffer"
byte_range "$RUN/sound.raw" $((a / 4 * 4)) $((a / 4 * 4 + (b - a) / 4 * 4)) >"$RUN/played.raw"
played=$(sox -t raw -r 44100 -e unsigned-integer -b 16 -c 2 -L "$RUN/played.raw" -n remix 1 stat 2>&1 |
    awk '/Rough   frequency/ { print $3 }')
echo "played: ${played} Hz"
[ -n "$played" ] && [ "$played" -ge 900 ] && [ "$played" -le 1100 ] || fail "played ${played:-nothing} Hz, not the file's 1000"

# Save it again: the data chunk comes back byte for byte (both headers are 44 bytes).
key alt+s
type_line again
sleep 1
[ -f "$RUN/WAV/AGAIN.WAV" ] || fail "Alt+S with AGAIN wrote no WAV/AGAIN.WAV"
[ "$(soxi -r "$RUN/WAV/AGAIN.WAV")" = 11025 ] || fail "saved rate $(soxi -r "$RUN/WAV/AGAIN.WAV")"
tail -c +45 "$RUN/WAV/tone1.wav" >"$RUN/tone1.data"
tail -c +45 "$RUN/WAV/AGAIN.WAV" >"$RUN/again.data"
[ "$(soxi -s "$RUN/WAV/tone1.wav")" = "$(stat -c %s "$RUN/tone1.data")" ] || fail "the sox file's data does not start at byte 44"
cmp "$RUN/tone1.data" "$RUN/again.data" || fail "load and save changed the data: $(stat -c %s "$RUN/again.data") bytes saved of $(stat -c %s "$RUN/tone1.data")"

# Escape in the entry: nothing is written and the box goes.
key alt+s
key Z Z Escape
hover 320 250
shot "$RUN/escaped.png"
box_open "$RUN/escaped.png" && fail "the box stayed after Escape"
[ -e "$RUN/WAV/ZZ.WAV" ] && fail "Escape saved ZZ.WAV"

# Alt+S on an empty buffer does nothing; Alt+L opens Load at once (Buf#3's box: x 269..389).
key F3
shot "$RUN/empty_before.png"
key alt+s
shot "$RUN/empty_after.png"
[ "$(pixel "$RUN/empty_after.png" 269 32)" = "$(pixel "$RUN/empty_before.png" 269 32)" ] ||
    fail "Alt+S on an empty buffer opened a box"
key alt+l
shot "$RUN/empty_load.png"
expect_pixel "$RUN/empty_load.png" 269 32 1 "Load box on an empty buffer"
# A missing file: "File not" / "found !!" stand in the box for two seconds.
type_line NOSUCH
shot "$RUN/missing.png"
[ "$(count_colour "$RUN/missing.png" 285 40 64 18 1)" -gt 60 ] || fail "no message for a missing file"
sleep 2.5
hover 320 250
shot "$RUN/missing_after.png"
[ "$(pixel "$RUN/missing_after.png" 269 32)" = "$(pixel "$RUN/empty_before.png" 269 32)" ] ||
    fail "the message box stayed after its two seconds"

key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "Alt+X: status $STATUS"
echo "wav files: all cases passed"
