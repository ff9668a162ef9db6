#!/usr/bin/env bash
# The mixer window: opened by its button and by "v", a slider dragged, EXIT and Esc close it.
. "$(dirname "$0")/lib.sh"
start_kestra
wait_window
shot "$RUN/before.png"

click 610 232
shot "$RUN/open.png"
expect_pixel "$RUN/open.png" 400 170 1 "window frame"
expect_pixel "$RUN/open.png" 588 270 1 "window frame corner"
expect_pixel "$RUN/open.png" 600 232 5 "MIXER pressed"
expect_pixel "$RUN/open.png" 498 188 4 "Master knob at volume 12"
[ "$(count_colour "$RUN/open.png" 410 175 100 8 10)" -gt 20 ] || fail "no slider label"

# Press on the Master track, drag to x = 446: volume 3 on both sides.
drag 1 470 188 446 188
shot "$RUN/drag.png"
expect_pixel "$RUN/drag.png" 441 188 4 "knob at volume 3"
expect_pixel "$RUN/drag.png" 498 188 0 "knob gone from volume 12"
grep -A1 "^out 224 22$" "$RUN/ports.log" | grep -q "^out 225 33$" || fail "master volume 3 not written"

click 540 260
shot "$RUN/closed.png"
expect_pixel "$RUN/closed.png" 600 232 4 "MIXER released"
[ "$(pixel "$RUN/closed.png" 588 270)" = "$(pixel "$RUN/before.png" 588 270)" ] || fail "window corner left after EXIT"
[ "$(count_colour "$RUN/closed.png" 410 175 100 8 10)" = 0 ] || fail "slider label left after EXIT"

key v
shot "$RUN/open2.png"
expect_pixel "$RUN/open2.png" 400 170 1 "window opened by v"
expect_pixel "$RUN/open2.png" 441 188 4 "the new volume kept"
key Escape
shot "$RUN/closed2.png"
[ "$(count_colour "$RUN/closed2.png" 410 175 100 8 10)" = 0 ] || fail "Esc did not close the window"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "Alt+X: status $STATUS"
echo "mixer window: all cases passed"
