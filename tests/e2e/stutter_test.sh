#!/usr/bin/env bash
# Sound that never plays twice: a recording of white noise is played back, and every
# control that is drawn pressed for a moment is clicked during the playback. A stream
# buffer that is not refilled in time is played again by the sound library, so a stall
# shows as 48-frame windows of the output that recur a whole number of stream buffers
# later; the noise itself has none. The sound goes to a private PulseAudio server that
# consumes it in real time, as a card does, because a stall is a matter of time: the
# ALSA file plugin consumes 2.3 times too fast and never waits.
. "$(dirname "$0")/lib.sh"

sox -n -r 11025 -b 8 -e unsigned-integer -c 1 "$RUN/noise.wav" synth 30 whitenoise vol 0.7
# The library's stream loops over its last two buffers: 93 ms at 44100 Hz with buffers of
# 2048 samples, less than the 100 ms a switch is drawn pressed, so that each such stall
# would play some of them again, while a loaded machine's short delays (under 46 ms) do not.
ini_set SampleRate 44100
ini_set PlayBuffer 2048
ini_set Period 0
ini_set AutoRecord 0
ini_set LoopRecording 0
BUFFER=2048  # one stream buffer in output frames
MOST=4  # distances of 1..4 buffers: the library loops over two of them; a playback that
        # starts again from the buffer's beginning is 1.5 s or more after the last start

start_sound_server
start_kestra KESTRA_CAPTURE="wav:$RUN/noise.wav"
wait_window
key r
sleep 8
key s
sleep 1

record_output "$RUN/out.raw"
frames() { echo $(($(stat -c %s "$RUN/out.raw") / 4)); }
names=()
marks=()
# during NAME ACTION...: the action during a playback started 1.5 s before; NAME's part
# of the output begins a second before the action.
during() {
    local name=$1
    shift
    key p
    sleep 0.5
    names+=("$name")
    marks+=("$(frames)")
    sleep 1
    "$@"
    sleep 1.5
}
twice() { "$@"; sleep 0.3; "$@"; }

sleep 1
during "PTT switch" twice click 610 249
during "speed switch" twice click 134 100
during "tone switch" twice click 134 140
during "right click on the controls" twice click 75 120 3
during "middle click" click 320 400 2
during "AutoRecord switch" twice click 140 457
during "mixer arrow and SAVE" eval 'click 610 232; click 525 188; click 450 260; click 540 260'
for period in 1.0 2.5 OFF; do
    during "period switch to $period" click 60 457
done
names+=("end")
marks+=("$(frames)")
key s
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
kill "$PAREC_PID" && wait "$PAREC_PID" 2>/dev/null || true
PAREC_PID=

failures=()
for ((i = 0; i < ${#names[@]} - 1; i++)); do
    read -r repeats first k loud <<<"$("$KESTRA_REPEATS" "$RUN/out.raw" 0 "$BUFFER" "$MOST" "${marks[i]}" "${marks[i + 1]}")"
    echo "${names[i]}: $repeats repeated windows of $loud with sound (first at frame $first, $k buffers back)"
    [ "$loud" -gt 44100 ] || failures+=("${names[i]}: less than a second of playback to look at")
    [ "$repeats" = 0 ] || failures+=("${names[i]}: $repeats windows played again")
done
[ ${#failures[@]} = 0 ] || fail "$(printf '%s; ' "${failures[@]}")"
echo "stutter: no stream buffer played twice"
