#!/usr/bin/env bash
# Ctrl+Insert saves the screen as screen.bmp, 640 x 480 in 256 colours; a second one,
# at the QUIT prompt, replaces the first and shows the prompt.
. "$(dirname "$0")/lib.sh"

ini_set Period 0
start_kestra
wait_window

key ctrl+Insert
[ -f "$RUN/screen.bmp" ] || fail "no screen.bmp after Ctrl+Insert"
# The BMP header: width and height at byte 18, bits per pixel at byte 28.
read -r w h <<<"$(od -An -t u4 -j 18 -N 8 "$RUN/screen.bmp")"
bits=$(od -An -t u2 -j 28 -N 2 "$RUN/screen.bmp" | tr -d ' ')
[ "$w x $h x $bits" = "640 x 480 x 8" ] || fail "screen.bmp is $w x $h x $bits, not 640 x 480 x 8"
cp "$RUN/screen.bmp" "$RUN/first.bmp"
# What the window shows is what was saved: the frame line and the clock box.
expect_pixel "$RUN/first.bmp" 320 470 1 "saved line at y = 470"
expect_pixel "$RUN/first.bmp" 150 222 1 "saved clock box corner"
[ "$(count_colour "$RUN/first.bmp" 540 0 96 8 1)" -gt 40 ] || fail "no date in the screenshot"
# The prompt's text rows above y = 280, where the message panel's frame runs under it.
[ "$(count_colour "$RUN/first.bmp" 474 276 160 4 1)" = 0 ] || fail "a prompt in the first screenshot"

# A second Ctrl+Insert, at the QUIT prompt: it replaces the file, shows the prompt, and
# the key answers no.
click 610 266
key ctrl+Insert
cmp -s "$RUN/first.bmp" "$RUN/screen.bmp" && fail "the second Ctrl+Insert did not replace screen.bmp"
[ "$(count_colour "$RUN/screen.bmp" 474 276 160 4 1)" -gt 50 ] || fail "the prompt is not in screen.bmp"
[ "$(ls "$RUN" | grep -ic '^screen\.bmp$')" = 1 ] || fail "more than one screenshot file"
kill -0 "$KESTRA_PID" || fail "Ctrl+Insert at the prompt ended the program"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
echo "period screenshot: all cases passed"
