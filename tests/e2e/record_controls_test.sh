#!/usr/bin/env bash
# REC and STOP by click and by key, and Esc, with the card fed from a WAV file: the
# driver's blocks appear at the card's ports while recording and stop with STOP.
. "$(dirname "$0")/lib.sh"
sox -n -r 8000 -c 1 -b 8 -e unsigned-integer "$RUN/band.wav" synth 3 sine 1000
ini_set SampleRate 8000
ini_set Period 0
ini_set LoopRecording 0
ini_set PlayBuffer 256

# Lines "out PORT VALUE" of the port log; a block starts with the DSP's 0x24.
count() { grep -c "^out $1\$" "$RUN/ports.log" || true; }
blocks() { count "22C 24"; }
# The mixer's output register as last written: 20 mono, 22 stereo.
output_mode() { grep -A1 "^out 224 0E$" "$RUN/ports.log" | grep "^out 225" | tail -n 1 | cut -d' ' -f3; }

# recording NAME ACTION...: runs the action and checks that blocks keep arriving.
recording() {
    local what=$1 before
    shift
    before=$(blocks)
    "$@"
    sleep 1
    [ "$(blocks)" -ge $((before + 10)) ] || fail "$what: no blocks recorded ($before -> $(blocks))"
    [ "$(output_mode)" = 20 ] || fail "$what: output not mono while recording"
}
# stopped NAME ACTION...: runs the action and checks that the blocks stop and the DSP halted.
stopped() {
    local what=$1 halts n
    shift
    halts=$(count "22C D0")
    "$@"
    sleep 0.3
    n=$(blocks)
    sleep 0.5
    [ "$(blocks)" = "$n" ] || fail "$what: blocks still arrive"
    [ "$(count "22C D0")" -gt "$halts" ] || fail "$what: the DSP was not halted"
    [ "$(output_mode)" = 22 ] || fail "$what: output not stereo after stopping"
}

start_kestra KESTRA_CAPTURE="wav:$RUN/band.wav"
wait_window
recording "REC click" click 28 45
stopped "STOP click" click 75 45
recording "r key" key r
stopped "s key" key s
recording "r key again" key r
stopped "Esc key" key Escape
kill -0 "$KESTRA_PID" || fail "the program ended"
grep -qF "KESTRA_CAPTURE" "$RUN/err" && fail "the WAV source was reported as failing"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "Alt+X: status $STATUS"
echo "record controls: all cases passed"
