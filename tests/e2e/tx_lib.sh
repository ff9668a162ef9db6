# Helpers of the transmitter's end-to-end tests: the PTT log and the sound output's right
# channel (transmit) and left channel (playback). Source after lib.sh.

# wait_log FILE TEXT [SECONDS]: waits until the log holds a line with TEXT.
wait_log() {
    local i
    for ((i = 0; i < ${3:-10} * 100; i++)); do
        grep -q -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.01
    done
    fail "$1 never showed $2"
}

# log_states FILE: the logged states, one a line, without their times.
log_states() { cut -d' ' -f2- "$1"; }

# log_time FILE TEXT: the time of the last line with TEXT, seconds since the epoch.
log_time() { grep -- "$2" "$1" | tail -n 1 | cut -d' ' -f1; }

# record_on_time_line: the sound goes to a private sound server that plays it at the real
# rate, and what leaves its sink is recorded into $RUN/out.raw (44100 Hz, 16-bit signed,
# stereo: 176400 bytes a second) from now to the end of the test, so that a byte offset
# is a moment. A sampler beside it writes "WALL-TIME BYTES" pairs into $RUN/out.times,
# the time read after the size: those bytes had left by then. A watcher that lags behind
# only makes its pairs late, and the earliest pair fixes the time line (byte_at).
record_on_time_line() {
    start_sound_server
    record_output "$RUN/out.raw"
    local recorder=$PAREC_PID size
    while kill -0 "$recorder" 2>/dev/null; do
        size=$(stat -c %s "$RUN/out.raw" 2>/dev/null) && echo "${EPOCHREALTIME/,/.} $size"
        sleep 0.005
    done >"$RUN/out.times" &
    # The sink's monitor sends nothing for its first second or two.
    local i
    for ((i = 0; i < 100; i++)); do
        [ "$(sound_size)" -gt 0 ] && return 0
        sleep 0.1
    done
    fail "nothing was recorded from the sound server within 10 s"
}

# byte_at TIME: the byte offset of the recording that left the sink at TIME, seconds since
# the epoch, as the PTT log writes them; from the pairs of the next two seconds, in which
# the sink runs without a break (it pauses when the program is gone).
byte_at() {
    awk -v t="$1" '$2 > 0 && $1 >= t && $1 <= t + 2 { s = $1 - $2 / 176400; if (!n++ || s < start) start = s }
        END { if (!n) exit 1; printf "%d\n", int((t - start) * 44100) * 4 }' "$RUN/out.times" ||
        fail "the recording's size was not sampled in the two seconds after $1"
}

# sound_size: bytes recorded so far.
sound_size() { stat -c %s "$RUN/out.raw" 2>/dev/null || echo 0; }

# samples FROM [TO]: "LEFT RIGHT" as signed 16-bit values, one frame a line, from byte
# offset FROM of the recording (to TO, or to the end).
samples() {
    local from=$(($1 / 4 * 4))
    local to=${2:-$(sound_size)}
    to=$((to / 4 * 4))
    byte_range "$RUN/out.raw" "$from" "$to" | od -An -v -td2 -w4
}

# within VALUE LOW HIGH
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }

# start_transmitting: a fresh PTT log, the program started, message 3 sent, PTT keyed.
start_transmitting() {
    rm -f "$LOG"
    start_kestra
    wait_window
    key 3
    wait_log "$LOG" "DTR=1 RTS=1" 5
}

# periods_with_ptt PERIOD AUTORECORD: kestra.ini with those periods and PTT on COM1, whose
# log is LOG; the zone is UTC, in which the tests write faketime's start times.
periods_with_ptt() {
    ini_set Period "$1"
    ini_set AutoRecord "$2"
    ini_set TXPort 1
    ini_set PTTActive 1
    LOG="$RUN/com1.log"
    export TZ=UTC
}
