#!/usr/bin/env bash
# A session as an operator runs it: the first screen, the QUIT prompt, Alt+X, a signal.
. "$(dirname "$0")/lib.sh"

# The first screen's frame, then Alt+X: the farewell text and status 0.
start_kestra
wait_window
expect_out "Press any key to start KESTRA V0.70Beta!..."
shot "$RUN/first.png"
expect_pixel "$RUN/first.png" 320 470 1 "line at y = 470"
expect_pixel "$RUN/first.png" 150 222 1 "clock box corner"
expect_pixel "$RUN/first.png" 639 274 1 "button box corner"
expect_pixel "$RUN/first.png" 589 269 4 "QUIT button face"
[ "$(count_colour "$RUN/first.png" 0 0 300 8 1)" -gt 100 ] || fail "no title text"
[ "$(count_colour "$RUN/first.png" 492 0 48 8 1)" -gt 20 ] || fail "no date label"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "Alt+X: status $STATUS"
expect_out "73 de VARGO"
grep -q "^out 224 22$" "$RUN/ports.log" || fail "the mixer was not set to its playback levels"

# QUIT, then "n" and Shift+Y: both answer no; then "y" ends with status 0.
start_kestra
wait_window
click 610 266
shot "$RUN/prompt.png"
# The prompt's text rows above y = 280, where the message panel's frame runs under it.
[ "$(count_colour "$RUN/prompt.png" 474 276 160 4 1)" -gt 50 ] || fail "no QUIT prompt"
key n
kill -0 "$KESTRA_PID" || fail "\"n\" ended the program"
hover 300 400  # the pointer's own white off the prompt's place
shot "$RUN/after-no.png"
[ "$(count_colour "$RUN/after-no.png" 474 276 160 4 1)" = 0 ] || fail "the prompt stayed after \"n\""
click 610 266
key shift+y
kill -0 "$KESTRA_PID" || fail "Shift+Y ended the program"
click 610 266
key y
wait_exit
[ "$STATUS" = 0 ] || fail "QUIT y: status $STATUS"
expect_out "73 de VARGO"

# SIGTERM ends through the clean-up path: one line, status 1.
start_kestra
wait_window
kill -TERM "$KESTRA_PID"
wait_exit
[ "$STATUS" = 1 ] || fail "SIGTERM: status $STATUS"
expect_out "KESTRA stopped by signal TERM."
echo "session: all cases passed"
