#!/usr/bin/env bash
# The call-sign fields and the message lines edited with the keyboard as an operator does:
# "m", "e" or a click opens a field, Shift+1..6 or a click a message line, "g" rebuilds
# the messages. Checked on screenshots by comparing places that must (or must not) show the
# same text: a field with a field, a message row with a message row.
. "$(dirname "$0")/lib.sh"

ini_set Period 0
ini_set AutoRecord 0

# region FILE X Y W H: a digest of the pixels of a region of a screenshot.
region() { convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
mycall() { region "$1" 13 322 80 16; }
toradio() { region "$1" 13 362 80 16; }
row() { region "$1" 207 $((300 + 25 * $2)) 320 8; }  # the 40 characters of message row N

start_kestra
wait_window
shot "$RUN/s0.png"
# The template's My Call and the start value of To Radio are both N0CALL.
[ "$(mycall "$RUN/s0.png")" = "$(toradio "$RUN/s0.png")" ] || fail "My Call and To Radio differ at start"

key m v a r g o space Return
shot "$RUN/s1.png"
[ "$(mycall "$RUN/s1.png")" != "$(toradio "$RUN/s1.png")" ] || fail "My Call did not change"
[ "$(row "$RUN/s1.png" 5)" != "$(row "$RUN/s0.png" 5)" ] || fail "the messages were not rebuilt with the new call"

click 70 372  # the To Radio field
key v a r g o space Return
hover 400 250  # the software pointer is part of the screen: keep it off the fields
shot "$RUN/s2.png"
[ "$(mycall "$RUN/s2.png")" = "$(toradio "$RUN/s2.png")" ] || fail "To Radio does not read VARGO like My Call"

# Row 6 now reads "CQ VARGO CQ VARGO CQ VARGO <". Typing the same text in lower case over
# row 1, blanks to the end of the field, gives the same row: upper case, " <" after it.
[ "$(row "$RUN/s2.png" 0)" != "$(row "$RUN/s2.png" 5)" ] || fail "rows 1 and 6 alike before the edit"
key shift+1 c q space v a r g o space c q space v a r g o space c q space v a r g o
key $(printf 'space %.0s' $(seq 13)) Return
shot "$RUN/s3.png"
[ "$(row "$RUN/s3.png" 0)" = "$(row "$RUN/s3.png" 5)" ] || fail "the edited row 1 does not read like row 6"

# Escape leaves a line as it was.
click 300 328  # the text of row 2
key z z z Escape
hover 400 250
shot "$RUN/s4.png"
[ "$(row "$RUN/s4.png" 1)" = "$(row "$RUN/s3.png" 1)" ] || fail "Escape changed row 2"

# "g" rebuilds every line from its template: the hand edit is gone.
key shift+3 z z z Escape  # Shift+3 opens row 3 for editing
key g
sleep 0.3
shot "$RUN/s5.png"
[ "$(row "$RUN/s5.png" 0)" = "$(row "$RUN/s2.png" 0)" ] || fail "g did not rebuild row 1"

# "e" edits the report, which row 3 ("R%R R%R %M R%R R%R") carries four times.
key e 5 7 9 Return
shot "$RUN/s6.png"
[ "$(region "$RUN/s6.png" 13 402 80 16)" != "$(region "$RUN/s5.png" 13 402 80 16)" ] || fail "e did not change the report"
[ "$(row "$RUN/s6.png" 2)" != "$(row "$RUN/s5.png" 2)" ] || fail "the report's new value is not in row 3"

key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
echo "messages keyboard: all cases passed"
