#!/usr/bin/env bash
# Playback as an operator hears it: a 1000 Hz tone is recorded from a WAV file through
# the card; PLAY at normal speed, PLAY at speed -1 (half speed: twice as long, half the
# pitch) and PICK from a pick pointer set with Space are read back from the sound
# output. Playback leaves the card on the left channel only.
. "$(dirname "$0")/lib.sh"

sox -n -r 11025 -b 8 -e unsigned-integer -c 1 "$RUN/tone.wav" synth 8 sine 1000 vol 0.8
ini_set Period 0
ini_set AutoRecord 0
ini_set SpaceDelay 1000

size() { stat -c %s "$RUN/sound.raw" 2>/dev/null || echo 0; }

# analyse FROM TO: the sound output between two byte offsets (44100 Hz, 16-bit unsigned,
# stereo) in 10 ms windows: "SECONDS FREQUENCY RIGHT" = how long the left channel
# carries the tone (windows above a quarter of the loudest), its frequency from zero
# crossings, and the largest excursion of the right channel.
analyse() {
    local from=$(($1 / 4 * 4)) to=$(($2 / 4 * 4))
    byte_range "$RUN/sound.raw" "$from" "$to" |
        sox -t raw -r 44100 -e unsigned-integer -b 16 -c 2 -L - -t raw -e signed-integer -b 16 -c 2 -L - |
        od -An -v -td2 -w4 |
        awk '{ l = $1; r = $2 < 0 ? -$2 : $2; if (r > right) right = r
               sq += l * l; if (NR > 1 && (l >= 0) != (last >= 0)) cross++; last = l; n++
               if (n == 441) { w++; rms[w] = sqrt(sq / n); zc[w] = cross; if (rms[w] > top) top = rms[w]; sq = 0; cross = 0; n = 0 } }
             END { for (i = 1; i <= w; i++) if (top > 0 && rms[i] > top / 4) { t++; c += zc[i] }
                   printf "%.2f %.0f %d\n", t * 0.01, t ? c / 2 / (t * 0.01) : 0, right }'
}

# within VALUE LOW HIGH
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }

start_kestra KESTRA_CAPTURE="wav:$RUN/tone.wav"
wait_window

# About 5 s of recording; Space 1 s before its end puts the pick pointer about 3 s in.
key r
sleep 4
key space
sleep 1
key s
sleep 1

# Each playback runs long enough to reach the silence behind the recording, even if
# the null sink played no faster than real time (it plays about twice as fast).
a=$(size); key p; sleep 6; key s; sleep 1
key bracketleft
b=$(size); key p; sleep 11; key s; sleep 1
key bracketright
c=$(size); key i; sleep 4; key s; sleep 1
d=$(size)
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"

read -r normal_s normal_hz normal_right <<<"$(analyse "$a" "$b")"
read -r half_s half_hz half_right <<<"$(analyse "$b" "$c")"
read -r pick_s pick_hz pick_right <<<"$(analyse "$c" "$d")"
echo "PLAY: ${normal_s} s at ${normal_hz} Hz; speed -1: ${half_s} s at ${half_hz} Hz; PICK: ${pick_s} s at ${pick_hz} Hz"
echo "right channel peaks: $normal_right $half_right $pick_right"

within "$normal_s" 3.5 6.5 || fail "PLAY carried the tone for $normal_s s, not the ~5 s recorded"
within "$normal_hz" 900 1100 || fail "PLAY: $normal_hz Hz, not 1000"
within "$half_hz" 450 550 || fail "speed -1: $half_hz Hz, not half of 1000"
within "$(awk -v h="$half_s" -v n="$normal_s" 'BEGIN { print h / n }')" 1.8 2.2 ||
    fail "speed -1 lasted $half_s s against $normal_s s at normal speed"
within "$pick_hz" 900 1100 || fail "PICK: $pick_hz Hz"
within "$(awk -v p="$pick_s" -v n="$normal_s" 'BEGIN { print p / n }')" 0.2 0.65 ||
    fail "PICK lasted $pick_s s against $normal_s s: it did not start at the pick pointer"
for r in "$normal_right" "$half_right" "$pick_right"; do
    [ "$r" -le 64 ] || fail "the right channel carries sound (peak $r)"
done
echo "playback sound: all cases passed"
