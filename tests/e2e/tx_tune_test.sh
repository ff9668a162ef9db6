#!/usr/bin/env bash
# TUN as an operator uses it, pressed during a recording: the recording stops, the
# transmitter is keyed on COM1, after TXDelay a steady tone at the TX tone leaves on the
# right channel while the left one stays silent, and STOP releases DTR and RTS about
# 100 ms after it is pressed. The sound device has just been reopened after the recording
# and has nothing queued: the stream's own two buffers of silence, 186 ms at 44100 Hz
# with buffers of 4096 samples, must still come before the TX delay's rest.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

ini_set Period 0
ini_set AutoRecord 0
ini_set TXPort 1
ini_set PTTActive 1
ini_set TxTone 1200
ini_set TXDelay 300
ini_set SampleRate 44100
ini_set PlayBuffer 4096
LOG="$RUN/com1.log"
buffer_ms=$((1000 * 4096 / 44100))
record_on_time_line

start_kestra
wait_window
wait_log "$LOG" "DTR=0 RTS=0"
grep -q "DTR=1" "$LOG" && fail "PTT keyed before TUN"
key r
sleep 1
shot "$RUN/rec.png"
expect_pixel "$RUN/rec.png" 8 48 5 "REC while recording"

click 605 428
wait_log "$LOG" "DTR=1 RTS=1" 10
sleep 3
shot "$RUN/tun.png"
expect_pixel "$RUN/tun.png" 8 48 4 "REC after TUN"
xdotool mousemove --window "$WID" 605 350
sleep 0.2
pressed=$(date +%s.%N)
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
wait_log "$LOG" "DTR=0 RTS=0" 5
sleep 0.5
end=$(sound_size)
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"

[ "$(log_states "$LOG" | tr '\n' ,)" = "DTR=0 RTS=0,DTR=1 RTS=1,DTR=0 RTS=0," ] ||
    fail "PTT log: $(log_states "$LOG" | tr '\n' ' ')"
release_ms=$(awk -v a="$pressed" -v b="$(log_time "$LOG" "DTR=0")" 'BEGIN { printf "%d", (b - a) * 1000 }')

# The recording from PTT on, found on its time line: no tone may come before it.
on=$(byte_at "$(log_time "$LOG" "DTR=1")")
# From PTT on: where the tone starts, its frequency from zero crossings, the loudest
# samples of both channels, and the longest run of quiet frames within the tone.
read -r first hz right left gap <<<"$(samples "$on" "$end" | awk '
    { l = $1 < 0 ? -$1 : $1; r = $2 < 0 ? -$2 : $2; if (l > left) left = l
      if (r > right) right = r; v[NR] = r; s[NR] = $2 >= 0 }
    END { for (i = 1; i <= NR; i++) if (v[i] > right / 4) { first = i; break }
          for (last = NR; last > first; last--) if (v[last] > right / 4) break
          for (i = first; i <= last; i++) { if (i > first && s[i] != s[i - 1]) cross++
                                            q = v[i] < right / 8 ? q + 1 : 0; if (q > gap) gap = q }
          printf "%d %.0f %d %d %d\n", first, cross / 2 / ((last - first + 1) / 44100), right, left, gap }')"
delay_ms=$(awk -v f="$first" 'BEGIN { printf "%d", f / 44.1 }')
echo "first tone $delay_ms ms after PTT on (TXDelay 300, one buffer $buffer_ms ms) at ${hz} Hz, right peak $right, left peak $left, longest quiet run $gap frames; released ${release_ms} ms after STOP"
within "$delay_ms" $((300 - buffer_ms)) $((300 + buffer_ms)) || fail "the first tone came $delay_ms ms after PTT, not 300"
within "$hz" 1180 1220 || fail "the right channel carries $hz Hz, not the TX tone 1200 Hz"
[ "$right" -gt 4000 ] || fail "the right channel is nearly silent (peak $right)"
[ "$left" -le 64 ] || fail "the left channel carries sound (peak $left)"
[ "$gap" -lt 10 ] || fail "the tone has a gap of $gap frames"
within "$release_ms" 90 500 || fail "PTT released $release_ms ms after STOP, not about 100 ms"
echo "tune: all cases passed"
