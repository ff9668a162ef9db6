#!/usr/bin/env bash
# The road of a meteor ping, walked as an operator would, with 1.0-minute periods and
# AutoRecord on, on a clock set by faketime. The receiver is a WAV file that holds one
# keyed ping 2 s after its start; PTT is COM1 with a log.
#   12:01:00  AutoRecord records the receive period. Meanwhile the operator drags the
#             block onto the ping and copies it into Buf#1, gives To Radio the other
#             station's call, generates the texts and right-clicks the answer (TX2) as the
#             automatic message.
#   12:02:00  The recording ends and the answer is keyed with PTT on. Meanwhile the
#             operator shows Buf#1, picks just before the ping, plays it slowed down, cuts
#             everything before the pick and saves the buffer as WAV\PING1.WAV.
#   12:03:00  PTT goes off and a recording runs again.
# Checked: the right channel keys the answer with the new call (decoded back to text),
# the left channel carries the ping at half speed, the file begins with the ping, and
# the PTT log's changes fall at the two boundaries.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

ini_set Period 1
ini_set AutoRecord 1
ini_set TxSpeed 600  # 10 ms units
ini_set TXPort 1
ini_set PTTActive 1

# The receiver: 2 s of silence, the ping "OK" keyed at 1000 Hz in 30 ms units, then
# silence to 73 s, so that a recording holds one ping.
RATE=11025
piece() { sox -n -r $RATE -b 8 -e unsigned-integer -c 1 "$RUN/$1.wav" "${@:2}"; }
piece lead trim 0 2
piece dah synth 0.09 sine 1000 vol 0.8
piece dit synth 0.03 sine 1000 vol 0.8
piece gap trim 0 0.03
piece chargap trim 0 0.09
piece rest trim 0 70
p=$RUN
sox $p/lead.wav $p/dah.wav $p/gap.wav $p/dah.wav $p/gap.wav $p/dah.wav $p/chargap.wav \
    $p/dah.wav $p/gap.wav $p/dit.wav $p/gap.wav $p/dah.wav $p/rest.wav "$RUN/receiver.wav"
PING_TONE=0.48  # seconds of tone in the ping

# --- helpers ---------------------------------------------------------------------------

# The sample area (151..638) spans the buffer: x for a time in a buffer of LEN seconds.
x_for() { awk -v t="$1" -v len="$2" 'BEGIN { printf "%d", 151 + t * 489 / len }'; }

# morse CHANNEL < raw: the keying of one channel (1 left, 2 right) of the sound output
# (44100 Hz, 16-bit unsigned, stereo) read back as text: the envelope in 1 ms windows,
# on and off runs measured in units of the shortest tone run, letters from the Morse table.
morse() {
    sox -t raw -r 44100 -e unsigned-integer -b 16 -c 2 -L - -t raw -e signed-integer -b 16 -c 1 -L - remix "$1" |
        od -An -v -td2 -w2 |
        awk 'BEGIN { split("A .- B -... C -.-. D -.. E . F ..-. G --. H .... I .. J .--- K -.- L .-.. M -- N -. O --- P .--. Q --.- R .-. S ... T - U ..- V ...- W .-- X -..- Y -.-- Z --.. 0 ----- 1 .---- 2 ..--- 3 ...-- 4 ....- 5 ..... 6 -.... 7 --... 8 ---.. 9 ----. / -..-. ? ..--..", t, " ")
                     for (i = 1; i in t; i += 2) code[t[i + 1]] = t[i] }
             { a = $1 < 0 ? -$1 : $1; if (a > m) m = a; if (++n == 44) { env[++w] = m; if (m > top) top = m; m = 0; n = 0 } }
             END {
                 # runs of windows above and below half the loudest window
                 for (i = 1; i <= w; i++) {
                     on = env[i] > top / 2
                     if (i > 1 && on != last) { len[++r] = cnt; kind[r] = last; cnt = 0 }
                     cnt++; last = on
                 }
                 len[++r] = cnt; kind[r] = last
                 # the unit is the shortest tone, leaving out the last one: the period
                 # boundary may cut it short, and then every dit would read as a dah
                 for (i = 1; i <= r; i++) if (kind[i]) final = i
                 unit = 0
                 for (i = 1; i <= r; i++) if (kind[i] && i != final && (!unit || len[i] < unit)) unit = len[i]
                 if (!unit) exit
                 s = ""; out = ""
                 for (i = 1; i <= r; i++) {
                     u = len[i] / unit
                     if (kind[i]) { s = s (u < 2 ? "." : "-"); continue }
                     if (s == "") continue  # silence before the first tone
                     if (u < 2) continue
                     out = out (s in code ? code[s] : "#"); s = ""
                     if (u >= 4.5) out = out " "
                 }
                 if (s != "") out = out (s in code ? code[s] : "#")
                 print out
             }'
}

# tone_on CHANNEL < raw: "SECONDS FREQUENCY" of one channel of the sound output: how long
# it carries tone (1 ms windows above a quarter of the loudest) and the tone's frequency
# from the zero crossings within those windows.
tone_on() {
    sox -t raw -r 44100 -e unsigned-integer -b 16 -c 2 -L - -t raw -e signed-integer -b 16 -c 1 -L - remix "$1" |
        od -An -v -td2 -w2 |
        awk '{ v = $1; a = v < 0 ? -v : v; if (a > m) m = a
               if (n > 0 && (v >= 0) != (last >= 0)) c++; last = v
               if (++n == 44) { w++; peak[w] = m; zc[w] = c; if (m > top) top = m; m = 0; c = 0; n = 0 } }
             END { for (i = 1; i <= w; i++) if (top > 0 && peak[i] > top / 4) { t++; cross += zc[i] }
                   printf "%.3f %.0f\n", t * 0.001, t ? cross / 2 / (t * 0.001) : 0 }'
}

# --- the road --------------------------------------------------------------------------

SECONDS=0
start_kestra KESTRA_CAPTURE="wav:$RUN/receiver.wav" LD_PRELOAD="$(faketime_lib)" FAKETIME="@2024-01-15 12:00:52"
wait_window
at 5
recording && fail "recording before the boundary"
at 11
recording || fail "AutoRecord did not start the receive period at 12:01:00"

# Receive period. The main buffer holds 65 s; the ping was recorded 2 s in.
at 15
BLOCK_X=$(x_for 1.2 65)
drag 1 "$BLOCK_X" 100 "$BLOCK_X" 100  # the block starts about 0.8 s before the ping
click 10 203                        # copy row: into Buf#1
recording || fail "the block drag or the copy ended the recording"
click 70 372                        # To Radio
key o k 1 a b space Return
key g
click 560 328 3                     # right click: TX2 becomes the automatic message
hover 400 250

# Transmit period.
at 72
recording && fail "the recording did not end at 12:02:00"
key F1
sleep 0.5
# In Buf#1 (15 s) the ping stands about 0.8 s in; pick a pixel (31 ms) before it.
PICK_X=$(x_for 0.77 15)
drag 3 "$PICK_X" 100 "$PICK_X" 100
key bracketleft                      # playback speed -1: half speed
start_left=$(stat -c %s "$RUN/sound.raw")
key i                                # PICK
sleep 8
key s                                # stop the playback; the transmission goes on
key alt+comma                        # CUT<
key alt+s                            # save Buf#1
key p i n g 1 Return
sleep 2
hover 400 250

at 133
recording || fail "no recording after the boundary at 12:03:00"
cp "$RUN/sound.raw" "$RUN/tx.raw"  # the sound output of the transmit period; it is closed now
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"

# --- what reached the line, the card and the disk -----------------------------------------

# PTT: on at 12:02:00 and off at 12:03:00, within a second or two.
t_on=$(date -d "2024-01-15 12:02:00" +%s)
t_off=$(date -d "2024-01-15 12:03:00" +%s)
grep -q 'DTR=1 RTS=1' "$RUN/com1.log" || fail "PTT never went on: $(cat "$RUN/com1.log")"
first_on=$(awk '/DTR=1 RTS=1/ { print $1; exit }' "$RUN/com1.log")
off_after=$(awk -v on="$first_on" '$1 > on && /DTR=0 RTS=0/ { print $1; exit }' "$RUN/com1.log")
[ -n "$off_after" ] || fail "PTT never went off again: $(cat "$RUN/com1.log")"
within "$first_on" "$t_on" $((t_on + 2)) || fail "PTT on at $first_on, not at 12:02:00 ($t_on)"
within "$off_after" "$t_off" $((t_off + 2)) || fail "PTT off at $off_after, not at 12:03:00 ($t_off)"
tail -n 1 "$RUN/com1.log" | grep -q 'DTR=0 RTS=0' || fail "PTT left on: $(tail -n 1 "$RUN/com1.log")"

# The right channel keys the answer with the new call.
answer=$(morse 2 <"$RUN/tx.raw")
echo "keyed: $answer"
case $answer in *"OK1AB N0CALL 27 27 OK1AB N0CALL"*) ;; *) fail "the answer keyed was: $answer" ;; esac

# The left channel carries the ping slowed down: twice as long, half the pitch.
read -r left_s left_hz <<<"$(tail -c +$((start_left / 4 * 4 + 1)) "$RUN/tx.raw" | tone_on 1)"
echo "slowed ping: $left_s s of tone at $left_hz Hz"
within "$left_hz" 450 550 || fail "the ping played at $left_hz Hz, not half of 1000"
within "$left_s" 0.8 1.2 || fail "the ping played for $left_s s, not twice its $PING_TONE s"

# The file begins with the ping.
file=$(ls "$RUN/WAV" | grep -ix 'ping1.wav') || fail "no WAV/PING1.WAV: $(ls "$RUN/WAV")"
lead=$(sox "$RUN/WAV/$file" -t raw -e unsigned-integer -b 8 -c 1 - | od -An -v -tu1 -w1 |
    awk '!found && ($1 > 160 || $1 < 96) { print NR - 1; found = 1 }')  # reads to the end: no broken pipe
[ -n "$lead" ] || fail "the saved file holds no ping"
echo "the saved ping starts $lead samples in"
within "$lead" 0 $((RATE / 10)) || fail "the saved file's ping starts $lead samples in, not at its start"
echo "road of a ping: all steps passed"
