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

# sound_size: bytes of sound output so far (44100 Hz, 16-bit, stereo: 4 bytes a frame).
sound_size() { stat -c %s "$RUN/sound.raw" 2>/dev/null || echo 0; }

# samples FROM [TO]: "LEFT RIGHT" as signed 16-bit values, one frame a line, from byte
# offset FROM (to TO, or to the end).
samples() {
    local from=$(($1 / 4 * 4))
    local to=${2:-$(sound_size)}
    to=$((to / 4 * 4))
    byte_range "$RUN/sound.raw" "$from" "$to" |
        sox -t raw -r 44100 -e unsigned-integer -b 16 -c 2 -L - -t raw -e signed-integer -b 16 -c 2 -L - |
        od -An -v -td2 -w4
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
