#!/usr/bin/env bash
# Sound that never plays twice: a recording of white noise is played back, and every
# control that is drawn pressed for a moment is clicked during the playback and during
# the transmission of a message (the transmit stream on the right channel). A stream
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
# The tone computed sample by sample, at a frequency that shares no factor with the rate:
# its phase, which moves on only while the key is down, comes round again only after a
# second of tone, so keyed Morse has no stretch that recurs a few buffers later unless a
# buffer is played twice. (At 1000 Hz it comes round every 441 samples of tone, and now
# and then a stretch of Morse recurs exactly 2048 samples on.)
ini_set FPU 1
ini_set TxTone 1013
BUFFER=2048  # one stream buffer in output frames
MOST=4  # distances of 1..4 buffers (186 ms): the library loops over two of them; a
        # stream that starts again from its beginning does so a second or more after the last start

start_sound_server
# The clock starts just after a full minute, so that no period boundary falls in the part
# of the run that has periods switched on (its first 30 s), and none stops a stream there.
start_kestra KESTRA_CAPTURE="wav:$RUN/noise.wav" LD_PRELOAD="$(faketime_lib)" FAKETIME="@2024-01-15 12:00:02"
wait_window
key r
sleep 8
key s
sleep 1

record_output "$RUN/out.raw"
frames() { echo $(($(stat -c %s "$RUN/out.raw") / 4)); }
names=()
marks=()
channels=()
# during KEY NAME ACTION...: the action 0.8 s after KEY started the stream it disturbs:
# "p" the playback (left channel), "1" the transmission of message 1 (right channel).
# NAME's part of the output begins half a second before the action.
during() {
    local start=$1 name=$2
    shift 2
    key "$start"
    names+=("$name")
    marks+=("$(frames)")
    channels+=("$([ "$start" = p ] && echo 0 || echo 1)")
    sleep 0.5
    "$@"
    sleep 0.7
}
twice() { "$@"; sleep 0.3; "$@"; }

sleep 1
for stream in p 1; do
    for period in 1.0 2.5 OFF; do
        during $stream "period switch to $period" click 60 457
    done
done
for stream in p 1; do
    during $stream "PTT switch" twice click 610 249
    during $stream "speed switch" twice click 134 100
    during $stream "tone switch" twice click 134 140
    during $stream "right click on the controls" twice click 75 120 3
    during $stream "middle click" click 320 400 2
    during $stream "AutoRecord switch" twice click 140 457
    during $stream "mixer arrow and SAVE" eval 'click 610 232; click 525 188; click 450 260; click 540 260'
    during $stream "Generate texts" click 75 437
done
during p "transmit STOP" eval 'key 1; sleep 1; click 605 350'
during 1 "STOP (reception)" click 75 45
during 1 "TX speed arrows" eval 'click 16 250; sleep 1; click 134 250'
during 1 "TX tone arrows" eval 'click 16 290; sleep 1; click 134 290'
marks+=("$(frames)")
key o
key s
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
kill "$PAREC_PID" && wait "$PAREC_PID" 2>/dev/null || true
PAREC_PID=

failures=()
for ((i = 0; i < ${#names[@]}; i++)); do
    what="${names[i]} ($([ "${channels[i]}" = 0 ] && echo playback || echo transmission))"
    read -r repeats first k loud <<<"$("$KESTRA_REPEATS" "$RUN/out.raw" "${channels[i]}" "$BUFFER" "$MOST" "${marks[i]}" "${marks[i + 1]}")"
    at=$(awk -v f="$first" -v m="${marks[i]}" 'BEGIN { printf "%.3f", (f - m) / 44100 }')
    echo "$what: $repeats repeated windows of $loud with sound (the first $at s into its part, $k buffers back)"
    [ "$loud" -gt 11025 ] || failures+=("$what: less than a quarter of a second of sound to look at")
    [ "$repeats" = 0 ] || failures+=("$what: $repeats windows played again")
done
[ ${#failures[@]} = 0 ] || fail "$(printf '%s; ' "${failures[@]}")"
echo "stutter: no stream buffer played twice"
