#!/usr/bin/env bash
# A message keyed by "1" as the other station hears it: the right channel's keying is
# decoded back into text (envelope, on and off runs, units, the Morse table) and must read
# as the message, sent over and over; the first tone comes TXDelay after PTT, within one
# stream buffer (buffers of 256 samples, 23 ms: the sound device's own queue, about 120 ms
# on the test's sound server, must not add to the delay). A message that runs past the 40 characters the panel shows is keyed
# through its end marker, and the panel marks the line with a "+" after its 40th character.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

ini_set Period 0
ini_set AutoRecord 0
ini_set TXPort 1
ini_set PTTActive 1
ini_set TxSpeed 1000
ini_set TxTone 1000
ini_set TXDelay 500
ini_set PlayBuffer 256
LOG="$RUN/com1.log"
RATE=11025
PLAYBUF=256
# The time from PTT on to the first tone is read off the recording's time line.
record_on_time_line

# key_message: starts the program, keys message 1 for a while, leaves; sets FIRST (frames
# from PTT on to the first tone), UNIT (frames) and DECODED (the text heard), and
# leaves the screen with message 1 sent in $RUN/sending.png.
key_message() {
    rm -f "$LOG"
    start_kestra
    wait_window
    key 1
    wait_log "$LOG" "DTR=1 RTS=1" 5
    sleep 6
    shot "$RUN/sending.png"
    key o
    sleep 0.5
    local end
    end=$(sound_size)
    key alt+x
    wait_exit
    [ "$STATUS" = 0 ] || fail "exit status $STATUS"
    [ "$(log_states "$LOG" | tr '\n' ,)" = "DTR=0 RTS=0,DTR=1 RTS=1,DTR=0 RTS=0," ] ||
        fail "PTT log: $(log_states "$LOG" | tr '\n' ' ')"

    # The right channel from PTT on: an envelope (the loudest sample of the last 24
    # frames, half a tone cycle) above a third of the peak is "on"; runs of on and off in
    # frames, in units of a dot's length, become dots, dashes and gaps of 1, 3 and 6 units.
    read -r FIRST UNIT DECODED <<<"$(samples "$(byte_at "$(log_time "$LOG" "DTR=1")")" "$end" | awk '
    BEGIN { split("A .- B -... C -.-. D -.. E . F ..-. G --. H .... I .. J .--- K -.- L .-.. M -- N -. O --- P .--. Q --.- R .-. S ... T - U ..- V ...- W .-- X -..- Y -.-- Z --.. 0 ----- 1 .---- 2 ..--- 3 ...-- 4 ....- 5 ..... 6 -.... 7 --... 8 ---.. 9 ----.", t, " ")
            for (i = 1; i < length(t); i += 2) morse[t[i + 1]] = t[i] }
    { r = $2 < 0 ? -$2 : $2; v[NR] = r; if (r > peak) peak = r }
    END {
        n = 0; state = 0; len = 0
        for (i = 1; i <= NR; i++) {
            e = 0; for (j = i - 23; j <= i; j++) if (j >= 1 && v[j] > e) e = v[j]
            s = e > peak / 3
            if (!first && s) first = i
            if (!first) continue
            if (s == state) { len++; continue }
            if (len) { n++; run[n] = state ? len : -len }
            state = s; len = 1
        }
        # The unit: the on run a quarter up the sorted on runs, a dot; the last run,
        # cut by STOP, does not count.
        m = 0; for (k = 1; k < n; k++) if (run[k] > 0) on[++m] = run[k]
        for (a = 2; a <= m; a++) for (b = a; b > 1 && on[b - 1] > on[b]; b--) { x = on[b]; on[b] = on[b - 1]; on[b - 1] = x }
        unit = on[int(m / 4) + 1] - 23  # the envelope lengthens every on run by its window
        text = ""; sym = ""
        for (k = 1; k <= n; k++) {
            u = int((run[k] < 0 ? -run[k] : run[k]) / unit + 0.5)
            if (run[k] > 0) { sym = sym (u >= 2 ? "-" : "."); continue }
            if (u >= 2) { text = text (sym in morse ? morse[sym] : "#"); sym = "" }
            if (u >= 5) text = text " "
        }
        printf "%d %d %s\n", first, unit, text
    }')"
    echo "decoded: $DECODED"
}

# heard_over_and_over CYCLE: the keying holds CYCLE twice in a row, the gap at its end
# heard as a blank.
heard_over_and_over() {
    case "$DECODED" in
        *"$1$1"*) ;;
        *) fail "the keying reads \"$DECODED\", not \"$1\" over and over" ;;
    esac
}

# A "+" in the gap between the text frame and SEND: white pixels in (531, 300)-(538, 307).
run_on_mark() { count_colour "$RUN/sending.png" 531 300 8 8 1; }

ini_set TX1 "CQ DE %M TEST 599 K <"
key_message
delay_ms=$(awk -v f="$FIRST" 'BEGIN { printf "%d", f / 44.1 }')
buffer_ms=$((1000 * PLAYBUF / RATE))
echo "unit $UNIT frames; first tone $delay_ms ms after PTT on (TXDelay 500, one buffer $buffer_ms ms)"
# 1000 lpm at 11025 Hz: a unit is 67 samples, 268 frames at 44100 Hz.
within "$UNIT" 258 278 || fail "a unit lasts $UNIT frames, not 268"
heard_over_and_over "CQ DE N0CALL TEST 599 K "
within "$delay_ms" $((500 - buffer_ms)) $((500 + buffer_ms)) || fail "the first tone came $delay_ms ms after PTT, not 500"
[ "$(run_on_mark)" = 0 ] || fail "a line of 23 characters is marked as running on"

# The European template with two 6-character calls: 41 characters before the marker, the
# template's last blank cut off by the line's length, so the repeat follows at once.
ini_set TX1 "%T %M %T %M %T %M <"
ini_set MyCall DL7ABC
key_message
heard_over_and_over "N0CALL DL7ABC N0CALL DL7ABC N0CALL DL7ABC"
[ "$(run_on_mark)" -gt 0 ] || fail "the line of 41 characters is not marked as running on"
echo "message: all cases passed"
