#!/usr/bin/env bash
# Loads that once froze the station while it transmitted: a FIFO named like a WAV file
# (the open waited for a writer for ever) and a 36-byte header with no data chunk on a
# sparse 4 GB file (the search read it all without a tick). The clock keeps turning under
# both, the FIFO is refused in the box, and the transmitter is released at the end.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

periods_with_ptt 0 0
mkdir -p "$RUN/WAV"
mkfifo "$RUN/WAV/PIPE.WAV"
sox -D -n -r 11025 -b 8 -e unsigned-integer -c 1 "$RUN/tone.wav" synth 0.1 sine 700
head -c 36 "$RUN/tone.wav" >"$RUN/WAV/HUGE.WAV"
truncate -s 4G "$RUN/WAV/HUGE.WAV"

seconds_cell() { convert "$1" -crop 48x41+510+227 +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1; }

# turning WHAT: two shots of the clock's seconds a second and a half apart differ.
turning() {
    shot "$RUN/a.png"
    sleep 1.5
    shot "$RUN/b.png"
    [ "$(seconds_cell "$RUN/a.png")" != "$(seconds_cell "$RUN/b.png")" ] || fail "$1: the clock stood still"
}

start_transmitting
key F1 alt+l
type_line PIPE
sleep 0.3
shot "$RUN/pipe.png"
[ "$(count_colour "$RUN/pipe.png" 175 40 104 20 1)" -gt 0 ] || fail "FIFO: no message in the box"
turning "FIFO"
sleep 2
key alt+x
wait_exit 5
[ "$STATUS" = 0 ] || fail "FIFO: exit status $STATUS"
[ "$(log_states "$LOG" | tail -n 1)" = "DTR=0 RTS=0" ] || fail "FIFO: PTT left keyed"
echo "FIFO refused, clock turning"

start_transmitting
key F1 alt+l
type_line HUGE
sleep 0.5
turning "sparse 4 GB header"
kill -TERM "$KESTRA_PID"
wait_exit 5
[ "$STATUS" = 1 ] || fail "sparse 4 GB header: SIGTERM while loading: exit status $STATUS"
[ "$(log_states "$LOG" | tail -n 1)" = "DTR=0 RTS=0" ] || fail "sparse 4 GB header: PTT left keyed"
echo "sparse 4 GB header: clock turning while it loads, SIGTERM ends it released"
echo "loads that froze: all cases passed"
