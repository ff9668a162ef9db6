#!/usr/bin/env bash
# The working screen as an operator uses it: buffers chosen by key and by click, the
# help line under the pointer, Delete on the shown buffer, Alt+X.
. "$(dirname "$0")/lib.sh"

# A loud input for the card: a full-scale square wave. No periods, so that nothing
# starts by itself, and a low rate, so that a short recording spans many columns.
sox -D -n -r 4000 -b 8 -c 1 -e unsigned-integer "$RUN/loud.wav" synth 3 square 300 vol 0.9
ini_set SampleRate 4000
ini_set Period 0
ini_set AutoRecord 0
start_kestra KESTRA_CAPTURE="wav:$RUN/loud.wav"
wait_window
hover 320 250  # over the clock: no help zone, clear of the pixels checked

# The buffer table: the selected button's face is light yellow, the others light grey.
selected() { # SHOT WHAT X: the button face at (X, 14) is the selected colour
    expect_pixel "$1" "$3" 14 5 "$2 selected"
}
raised() {
    expect_pixel "$1" "$3" 14 4 "$2 raised"
}

key F3
shot "$RUN/f3.png"
selected "$RUN/f3.png" "Buf#3 after F3" 386
raised "$RUN/f3.png" "main buffer after F3" 5
# A short buffer's tools: "CUT<", disabled, in dark grey.
[ "$(count_colour "$RUN/f3.png" 25 212 32 8 6)" -gt 20 ] || fail "no dark grey CUT< label after F3"

click 460 17
hover 320 250
shot "$RUN/buf5.png"
selected "$RUN/buf5.png" "Buf#5 after its click" 486
raised "$RUN/buf5.png" "Buf#3 after the click on Buf#5" 386

key F9
shot "$RUN/f9.png"
selected "$RUN/f9.png" "main buffer after F9" 5
raised "$RUN/f9.png" "Buf#5 after F9" 486

# Hovering REC writes its help text in light grey; the clock has none.
help_ink() { count_colour "$1" 0 472 640 8 4; }
hover 28 45
shot "$RUN/rec.png"
n=$(help_ink "$RUN/rec.png")
[ "$n" -gt 150 ] || fail "REC help text: $n light grey pixels on the help line"
# "Start recording to the main buffer if active <R>" ends at x = 4 + 49 * 8.
[ "$(count_colour "$RUN/rec.png" 396 472 244 8 4)" = 0 ] || fail "REC help text runs past its end"
hover 75 45
shot "$RUN/stop.png"
[ "$(help_ink "$RUN/stop.png")" -lt "$n" ] || fail "STOP's shorter help text did not replace REC's"
hover 320 250
shot "$RUN/none.png"
[ "$(help_ink "$RUN/none.png")" = 0 ] || fail "the help line is not blank over the clock"

# Delete clears the shown buffer: record the loud input, show the recording, delete it.
dots() { count_colour "$1" 151 41 488 149 12; }
key r
sleep 3
shot "$RUN/recording.png"
expect_pixel "$RUN/recording.png" 7 48 5 "REC while recording"
key s
key F1 F9  # a buffer switch redraws the waveform in full
shot "$RUN/recorded.png"
[ "$(dots "$RUN/recorded.png")" -gt 20 ] || fail "no recorded waveform to delete"
key Delete
shot "$RUN/deleted.png"
[ "$(dots "$RUN/deleted.png")" = 0 ] || fail "Delete left the waveform's dots"
expect_pixel "$RUN/deleted.png" 400 115 1 "centre line after Delete"
expect_pixel "$RUN/deleted.png" 155 75 5 "guide dot after Delete"

key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "Alt+X: status $STATUS"
expect_out "73 de VARGO"
echo "screen operator: all cases passed"
