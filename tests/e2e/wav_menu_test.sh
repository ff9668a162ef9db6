#!/usr/bin/env bash
# The buffer menu as an operator uses it: pressed on a short buffer's icon button,
# dragged to an item and released. Save writes the buffer, Volume 50 halves it, a release
# off the menu does nothing, and an empty buffer's menu greys out all but Load.
. "$(dirname "$0")/lib.sh"

ini_set SampleRate 11025
ini_set Period 0
ini_set AutoRecord 0
mkdir -p "$RUN/WAV"
sox -D -n -r 11025 -b 8 -e unsigned-integer -c 1 "$RUN/WAV/TONE1.WAV" synth 1 sine 700 vol 0.9
start_kestra
wait_window
hover 320 250

# press_icon N: holds the left button down on Buf#N's icon button.
press_icon() { hold 1 $((234 + 50 * $1)) 27; }
# menu_choose N X Y: pressed on Buf#N's icon button, dragged to (X, Y), released there.
menu_choose() { drag 1 $((234 + 50 * $1)) 27 "$2" "$3"; }
samples() { sox "$1" -t raw - | od -An -v -tu1 | tr -s ' ' '\n' | sed '/^$/d'; }

key F1
key alt+l
type_line TONE1
sleep 1

# Buf#1's menu spans x 229..289; Save is its second row (y 43..51).
menu_choose 1 250 47
type_line MENU1
sleep 1
[ -f "$RUN/WAV/MENU1.WAV" ] || fail "Save from the menu wrote no WAV/MENU1.WAV"
samples "$RUN/WAV/TONE1.WAV" >"$RUN/tone1.txt"
samples "$RUN/WAV/MENU1.WAV" | head -n "$(wc -l <"$RUN/tone1.txt")" >"$RUN/menu1.txt"
cmp -s "$RUN/tone1.txt" "$RUN/menu1.txt" || fail "the menu's Save wrote other samples than the buffer holds"

# Volume (fourth row, y 63..71) at 50 %: every excursion from 128 halved, towards zero.
menu_choose 1 250 67
type_line 50
sleep 1
key alt+s
type_line HALF
sleep 1
awk '{ v = ($1 - 128) * 0.5; printf "%d\n", (v < 0 ? -int(-v) : int(v)) + 128 }' "$RUN/tone1.txt" >"$RUN/want.txt"
samples "$RUN/WAV/HALF.WAV" | head -n "$(wc -l <"$RUN/want.txt")" >"$RUN/half.txt"
cmp -s "$RUN/want.txt" "$RUN/half.txt" || fail "Volume 50 did not halve the buffer"

# Released off the menu: no dialog opens, the screen is as before.
hover 320 250
shot "$RUN/before_off.png"
menu_choose 1 400 150
hover 320 250
shot "$RUN/after_off.png"
[ "$(count_colour "$RUN/after_off.png" 169 32 121 42 1)" = "$(count_colour "$RUN/before_off.png" 169 32 121 42 1)" ] ||
    fail "a release off the menu left something on the screen"
# The gap between Load and Save (y 42) chooses nothing either.
menu_choose 1 250 42
hover 320 250
shot "$RUN/after_gap.png"
[ "$(count_colour "$RUN/after_gap.png" 169 32 121 42 1)" = "$(count_colour "$RUN/before_off.png" 169 32 121 42 1)" ] ||
    fail "a release on the gap opened something"

# An empty buffer's menu (Buf#3: x 329..389): Save, Clear and Volume in grey (colour 3).
press_icon 3
xdotool mousemove --window "$WID" 350 36
sleep 0.4
shot "$RUN/empty_menu.png"
xdotool mousemove --window "$WID" 400 150
sleep 0.2
xdotool mouseup 1
sleep 0.3
grey=$(count_colour "$RUN/empty_menu.png" 330 43 59 29 3)
[ "$grey" -gt 60 ] || fail "the empty buffer's Save, Clear and Volume are not grey ($grey pixels)"

key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "Alt+X: status $STATUS"
echo "wav menu: all cases passed"
