#!/usr/bin/env bash
# The selection and editing tools as an operator uses them, with the real mouse: the
# block and the pick dragged while a recording runs, the copy row, CROP and CUT on the
# main buffer, CUT< and CUT> on a short buffer, and buffers cleared from their icons.
. "$(dirname "$0")/lib.sh"

# The receiver: two seconds of silence, then a loud tone. 8000 Hz and no periods: the
# main buffer holds 65 s (520192 samples), a short buffer 120832; nothing starts by itself.
sox -D -n -r 8000 -b 8 -c 1 -e unsigned-integer "$RUN/band.wav" synth 40 sine 1000 vol 0.9 pad 2
ini_set SampleRate 8000
ini_set Period 0
ini_set AutoRecord 0
ini_set LoopRecording 0
ini_set PlayBuffer 256
# An orange waveform, so that its dots differ from the blue markers and the red bar.
ini_set WaveColorRed 63
ini_set WaveColorGreen 32
ini_set WaveColorBlue 0
WAVE=255,130,0
BLUE=$(colour 10)
GREEN=$(colour 2)
RED=$(colour 7)

blocks() { grep -c "^out 22C 24\$" "$RUN/ports.log" || true; }
# dots FILE X1 X2: waveform dots in the sample area's columns X1..X2.
dots() { count_colour "$1" "$2" 41 $(($3 - $2 + 1)) 149 "$WAVE"; }
# last_dot FILE: the rightmost column with a waveform dot, 0 when none.
last_dot() {
    convert "$1" -crop 488x149+151+41 +repage -depth 8 txt:- |
        awk -v w="$WAVE" 'NR > 1 { split($1, p, /[,:]/); split($2, a, /[(),]/);
            if (a[2] "," a[3] "," a[4] == w && p[1] + 151 > m) m = p[1] + 151 } END { print m + 0 }'
}
# marker FILE X: pixels of a block marker (blue, rows 41..114) in columns X - 1 and X.
marker() { count_colour "$1" $(($2 - 1)) 41 2 74 "$BLUE"; }
pick_line() { count_colour "$1" $(($2 - 1)) 116 2 74 "$GREEN"; }
red_bar() { count_colour "$1" 151 195 487 1 "$RED"; }
going() { # WHAT: blocks keep arriving over one second
    local n
    n=$(blocks)
    sleep 1
    [ "$(blocks)" -ge $((n + 10)) ] || fail "$1: the recording stopped ($n -> $(blocks) blocks)"
}
away() { hover 320 250; }  # the pointer over the clock, clear of what is checked

start_kestra KESTRA_CAPTURE="wav:$RUN/band.wav"
wait_window
away
key r
sleep 4  # the tone stands from sample 16000 (column 166) on

# The block, dragged with the left button from x = 300 to 175 while the recording runs.
hold 1 300 160 280 160 250 160 220 160 190 160 175 160
shot "$RUN/drag1.png"
going "dragging the block"
shot "$RUN/drag2.png"
[ "$(marker "$RUN/drag1.png" 175)" -ge 74 ] || fail "block start marker not under the pointer while dragging"
[ "$(marker "$RUN/drag1.png" 288)" -ge 74 ] || fail "block end marker not one short buffer on"
[ "$(red_bar "$RUN/drag2.png")" -gt "$(red_bar "$RUN/drag1.png")" ] || fail "the position bar stood still during the drag"
xdotool mouseup 1
sleep 0.5
away
shot "$RUN/block.png"
[ "$(marker "$RUN/block.png" 175)" -ge 74 ] || fail "block start marker after the release"
# While recording, each tick draws the markers anew where they stand, so a drag leaves
# them along its way until the release redraws the panel.
[ "$(marker "$RUN/block.png" 300)" = 0 ] || fail "block marker left at the drag's start"
[ "$(count_colour "$RUN/block.png" 176 38 112 2 "$BLUE")" = 224 ] || fail "selection bar not from 175 to 288"
[ "$(count_colour "$RUN/block.png" 300 38 300 2 "$BLUE")" = 0 ] || fail "selection bar beyond the block"
going "after the block drag"

# The pick, dragged with the right button from x = 400 to 450.
hold 3 400 50 420 50 440 50 450 50
shot "$RUN/pick1.png"
going "dragging the pick"
[ "$(pick_line "$RUN/pick1.png" 450)" -ge 74 ] || fail "pick line not under the pointer while dragging"
[ "$(pick_line "$RUN/pick1.png" 400)" = 0 ] || fail "pick line left at the drag's start"
xdotool mouseup 3
sleep 0.5
away
shot "$RUN/pick.png"
[ "$(pick_line "$RUN/pick.png" 450)" -ge 74 ] || fail "pick line after the release"
going "after the pick drag"

# The copy row: digit 3 copies the block into Buf#3, whose icon then shows it occupied.
click 30 203
away
shot "$RUN/copy.png"
[ "$(count_colour "$RUN/copy.png" 340 24 39 8 "$WAVE")" -gt 0 ] || fail "Buf#3 not occupied after the copy"
[ "$(count_colour "$RUN/copy.png" 240 24 39 8 "$WAVE")" = 0 ] || fail "Buf#1 occupied by a copy to Buf#3"

# CROP ends the recording, moves the block (from column 175 to the recording position)
# to the buffer's start, silences what follows, and records again from sample 0.
shot "$RUN/before_crop.png"
reached=$(last_dot "$RUN/before_crop.png")
[ "$reached" -gt 200 ] && [ "$reached" -lt 280 ] || fail "the recording stands at column $reached before CROP"
click 40 215
away
shot "$RUN/crop.png"
ends=$(last_dot "$RUN/crop.png")
# 24 columns to the left, a little more for what was recorded until the click.
[ "$ends" -ge $((reached - 26)) ] && [ "$ends" -le $((reached - 16)) ] ||
    fail "CROP: the tone ends at column $ends, not 24 columns left of $reached"
[ "$(red_bar "$RUN/crop.png")" -lt 40 ] || fail "CROP: the recording did not start again at sample 0"
going "after CROP"

# CUT silences the block (columns 175..288), the recording going on.
click 110 215
away
shot "$RUN/cut.png"
[ "$(dots "$RUN/cut.png" 190 288)" = 0 ] || fail "CUT: the block is not silent"
going "after CUT"
key s

# CUT< and CUT> on Buf#3 with a pick at x = 200 (sample 12107, 48.8 columns in).
key F3
away
shot "$RUN/buf3.png"
first=$(last_dot "$RUN/buf3.png")
[ "$first" -gt 300 ] || fail "Buf#3 holds too little of the tone (up to column $first)"
drag 3 200 50 200 50
click 40 215
away
shot "$RUN/cutbefore.png"
after=$(last_dot "$RUN/cutbefore.png")
[ $((first - 49 - after)) -le 3 ] && [ $((after - first + 49)) -le 3 ] ||
    fail "CUT<: the tone ends at column $after, not about $((first - 49))"
click 110 215
away
shot "$RUN/cutafter.png"
[ "$(last_dot "$RUN/cutafter.png")" -le 200 ] || fail "CUT>: samples after the pick are not silent"
[ "$(dots "$RUN/cutafter.png" 160 195)" -gt 30 ] || fail "CUT>: samples before the pick are gone"

# Buf#3's small "v" opens its menu: pressed there, dragged onto Clear and released.
drag 1 383 27 360 57
away
shot "$RUN/clear3.png"
[ "$(dots "$RUN/clear3.png" 151 638)" = 0 ] || fail "Buf#3 still shows samples after its Clear"
[ "$(count_colour "$RUN/clear3.png" 340 24 39 8 "$WAVE")" = 0 ] || fail "Buf#3's icon still shows it occupied"

# The main buffer's small "x" clears it at once, with its block.
key F9
away
click 233 27
away
shot "$RUN/clear.png"
[ "$(dots "$RUN/clear.png" 151 638)" = 0 ] || fail "the cleared main buffer still shows samples"
[ "$(count_colour "$RUN/clear.png" 150 38 490 2 "$BLUE")" = 0 ] || fail "the selection bar stayed after the clear"
[ "$(count_colour "$RUN/clear.png" 2 24 226 8 "$WAVE")" = 0 ] || fail "the main buffer's icon still shows it occupied"

kill -0 "$KESTRA_PID" || fail "the program ended"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "Alt+X: status $STATUS"
echo "tools: all cases passed"
