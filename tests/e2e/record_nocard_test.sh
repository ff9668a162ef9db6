#!/usr/bin/env bash
# No card in the machine: starting a recording ends the program with its message, status 1.
# A capture source that cannot be opened is named once before the window opens.
. "$(dirname "$0")/lib.sh"
start_kestra KESTRA_CARD=none KESTRA_CAPTURE=wav:/nonexistent/band.wav
wait_window
[ "$(grep -c "^KESTRA_CAPTURE=wav:/nonexistent/band.wav: " "$RUN/err")" = 1 ] || fail "the failing source was not named once"
key r
wait_exit
[ "$STATUS" = 1 ] || fail "no card: status $STATUS"
expect_out "Cannot init card"
echo "record without a card: all cases passed"
