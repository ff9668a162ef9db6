# Shared helpers of the end-to-end tests: a run folder, an Xvfb display, the real binary
# started as an operator would, keys and clicks through xdotool, screenshots, exit status.
# Source it from a *_test.sh; KESTRA_BIN, KESTRA_FONT and KESTRA_SRC come from ctest.
set -euo pipefail

KESTRA_SRC=${KESTRA_SRC:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
KESTRA_BIN=${KESTRA_BIN:-$KESTRA_SRC/build/kestra}
KESTRA_FONT=${KESTRA_FONT:-$KESTRA_SRC/build/font.dat}
KESTRA_REPEATS=${KESTRA_REPEATS:-$KESTRA_SRC/build/tests/kestra_repeats}
KESTRA_ADIF_FIELDS=${KESTRA_ADIF_FIELDS:-$KESTRA_SRC/build/tests/kestra_adif_fields}
KESTRA_CLOSE_WINDOW=${KESTRA_CLOSE_WINDOW:-$KESTRA_SRC/build/tests/kestra_close_window}
KESTRA_READOUT=${KESTRA_READOUT:-$KESTRA_SRC/build/tests/kestra_readout}

RUN=$(mktemp -d /tmp/kestra-e2e.XXXXXX)
XVFB_PID=
PULSE_PID=
PAREC_PID=
KESTRA_PID=
WID=
STATUS=

fail() {
    echo "FAIL: $*" >&2
    for f in out err; do [ -f "$RUN/$f" ] && { echo "--- $f:" >&2; tail -n 30 "$RUN/$f" >&2; }; done
    exit 1
}

cleanup() {
    [ -n "$KESTRA_PID" ] && kill -9 "$KESTRA_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    [ -n "$PAREC_PID" ] && kill "$PAREC_PID" 2>/dev/null || true
    [ -n "$PULSE_PID" ] && kill "$PULSE_PID" 2>/dev/null || true
    if [ -z "${KEEP_RUN:-}" ]; then rm -rf "$RUN"; else echo "run folder kept: $RUN" >&2; fi
}
trap cleanup EXIT

# A run folder like an operator's: kestra.ini from the European template as the original
# program's file has it (the decoder's tests add Decoder=1), font.dat.
grep -v '^Decoder=' "$KESTRA_SRC/KESTRA.INE" > "$RUN/kestra.ini"
cp "$KESTRA_FONT" "$RUN/font.dat"
printf 'x' > "$RUN/stdin"  # the key that answers "Press any key"

# Sound output goes to a raw file instead of a card (44100 Hz, 16-bit unsigned, stereo).
cat > "$RUN/alsa.conf" <<CONF
pcm.!default { type file slave.pcm "null" file "$RUN/sound.raw" format "raw" }
CONF

# start_sound_server: sound output to a private PulseAudio server with a null sink "radio"
# that consumes at the real rate, for tests where timing matters (underruns, stalls, the
# time from PTT to the first tone). It runs as the calling user, root included, with its
# own HOME and runtime folder in the run folder, no shared memory and no idle exit.
start_sound_server() {
    local dir="$RUN/pulse" i
    mkdir -p "$dir"
    cat >"$dir/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=radio rate=44100 channels=2
PA
    HOME="$dir" XDG_RUNTIME_DIR="$dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --use-pid-file=no --disable-shm=yes --log-level=error -F "$dir/server.pa" >"$dir/log" 2>&1 &
    PULSE_PID=$!
    for ((i = 0; i < 100; i++)); do
        [ -S "$dir/native" ] && break
        kill -0 "$PULSE_PID" 2>/dev/null || fail "the sound server did not start: $(cat "$dir/log")"
        sleep 0.1
    done
    [ -S "$dir/native" ] || fail "the sound server opened no socket"
    export PULSE_SERVER="unix:$dir/native"
    cat >"$RUN/alsa.conf" <<CONF
pcm.!default { type pulse server "$PULSE_SERVER" }
ctl.!default { type pulse server "$PULSE_SERVER" }
CONF
}

# record_output FILE: what the program plays, from the sound server's sink as it leaves
# (44100 Hz, 16-bit signed little-endian, stereo); the byte count is a time line.
record_output() {
    parec -d radio.monitor --latency-msec=20 --format=s16le --rate=44100 --channels=2 --raw >"$1" &
    PAREC_PID=$!
}

# byte_range FILE FROM TO: bytes FROM .. TO - 1 of a file that may still be growing. One
# reader, not tail into head: head leaving early kills tail with SIGPIPE, and pipefail
# then ends the test without a word.
byte_range() { dd if="$1" iflag=skip_bytes,count_bytes skip="$2" count=$(($3 - $2)) status=none; }

# ini_set KEY VALUE: replaces the value of a key in kestra.ini (the key as the file spells it).
ini_set() { sed -i "s/^$1=.*/$1=$2/" "$RUN/kestra.ini"; }

start_display() {
    local fifo="$RUN/display"
    mkfifo "$fifo"
    # -noreset: by default the server resets when its last client leaves, and drops the
    # connections made meanwhile, so a program started just after xdpyinfo (or between two
    # runs of the program) was hung up on and could not initialise the graphics library.
    Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    local n
    read -r n <"$fifo"
    export DISPLAY=":$n"
    # The program starts only once the server answers in full.
    local i
    for ((i = 0; i < 50; i++)); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "the X server on $DISPLAY does not answer"
}

# start_kestra [VAR=VALUE ...] [-VAR ...]: starts the program in the run folder with the
# test's platform settings; VAR=VALUE adds or overrides a setting, -VAR leaves VAR unset.
start_kestra() {
    [ -n "${DISPLAY:-}" ] && [ -n "$XVFB_PID" ] || start_display
    local settings=(BLASTER="A220 I7 D1 T4" KESTRA_CAPTURE=silence KESTRA_MIXER=none
        KESTRA_COM1="log:$RUN/com1.log" KESTRA_COM2="log:$RUN/com2.log"
        KESTRA_LPT1="log:$RUN/lpt1.log" KESTRA_PORTLOG="$RUN/ports.log"
        ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$RUN/alsa.conf")
    local unset=() a
    for a in "$@"; do
        case $a in
            -*) unset+=(-u "${a#-}"); settings=("${settings[@]/#${a#-}=*/}") ;;
            *) settings+=("$a") ;;
        esac
    done
    local clean=()
    for a in "${settings[@]}"; do [ -n "$a" ] && clean+=("$a"); done
    # The last run's output goes now, not when the new one opens it: wait_out would
    # otherwise find the old prompt and a test read the old lines.
    rm -f "$RUN/out" "$RUN/err"
    (
        cd "$RUN"
        exec env "${unset[@]}" "${clean[@]}" "$KESTRA_BIN" <"$RUN/stdin" >"$RUN/out" 2>"$RUN/err"
    ) &
    KESTRA_PID=$!
}

# wait_exit [SECONDS]: waits for the program to end and sets STATUS.
wait_exit() {
    local limit=${1:-20} i
    for ((i = 0; i < limit * 10; i++)); do
        if ! kill -0 "$KESTRA_PID" 2>/dev/null; then
            set +e
            wait "$KESTRA_PID"
            STATUS=$?
            set -e
            KESTRA_PID=
            return 0
        fi
        sleep 0.1
    done
    fail "the program did not end within $limit s"
}

# wait_window: waits for the 640 x 480 window and sets WID.
wait_window() {
    local i
    for ((i = 0; i < 100; i++)); do
        kill -0 "$KESTRA_PID" 2>/dev/null || fail "the program ended before its window opened"
        WID=$(xdotool search --onlyvisible --name . 2>/dev/null | while read -r w; do
            g=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: //p')
            [ "$g" = "640x480" ] && echo "$w" && break
        done) || true
        if [ -n "$WID" ]; then
            xdotool windowfocus --sync "$WID" 2>/dev/null || true
            wait_ready
            return 0
        fi
        sleep 0.1
    done
    fail "no 640x480 window appeared"
}

# wait_ready: waits until start-up has drawn the clock's colon, its last step before it
# empties the keyboard buffer and enters the main loop; a key typed earlier would be lost.
wait_ready() {
    local i
    for ((i = 0; i < 100; i++)); do
        kill -0 "$KESTRA_PID" 2>/dev/null || fail "the program ended before its first screen"
        shot "$RUN/ready.png"
        [ "$(pixel "$RUN/ready.png" 290 239)" = "$(colour 8)" ] && { sleep 0.2; return 0; }
        sleep 0.1
    done
    fail "the clock never appeared"
}

# key NAME...: presses keys (xdotool key names) in the program's window.
key() {
    xdotool windowfocus --sync "$WID" 2>/dev/null || true
    xdotool key --delay 60 "$@"
    sleep 0.3
}

# type_line TEXT: types TEXT one key at a time (xdotool key names: letters, digits), then
# Enter, as into an entry field.
type_line() {
    local i
    for ((i = 0; i < ${#1}; i++)); do key "${1:i:1}"; done
    key Return
}

# click X Y [BUTTON]: moves the pointer to window coordinates and clicks, holding the
# button for a tenth of a second as a hand does.
click() {
    xdotool mousemove --window "$WID" "$1" "$2"
    sleep 0.15
    xdotool mousedown "${3:-1}"
    sleep 0.1
    xdotool mouseup "${3:-1}"
    sleep 0.3
}

# hold BUTTON X Y: moves the pointer to window coordinates and presses the button, which
# stays down; steps X Y... then moves it on a little at a time, as a hand drags.
hold() {
    xdotool mousemove --window "$WID" "$2" "$3"
    sleep 0.2
    xdotool mousedown "$1"
    shift 3
    while [ $# -ge 2 ]; do
        sleep 0.15
        xdotool mousemove --window "$WID" "$1" "$2"
        shift 2
    done
    sleep 0.3
}

# drag BUTTON X1 Y1 X2 Y2...: presses at the first point, moves through the others and
# lets go at the last.
drag() {
    hold "$@"
    xdotool mouseup "$1"
    sleep 0.3
}

# hover X Y: moves the pointer without clicking.
hover() {
    xdotool mousemove --window "$WID" "$1" "$2"
    sleep 0.3
}

# shot FILE: a screenshot of the program's window.
shot() { import -window "$WID" "$1"; }

# pixel FILE X Y: "R,G,B" (0..255) of one pixel of a screenshot.
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r+.5)],%[fx:int(255*p{$2,$3}.g+.5)],%[fx:int(255*p{$2,$3}.b+.5)]" info:; }

# colour N: "R,G,B" of palette entry N as the screen shows it: the library widens the
# 6-bit DAC values to 8 bits as 4v + v/16.
colour() {
    local rgb
    case $1 in
        0 | 11) rgb="0 0 0" ;; 1) rgb="63 63 63" ;; 2) rgb="0 63 0" ;; 3) rgb="31 31 31" ;;
        4) rgb="48 48 48" ;; 5) rgb="63 63 32" ;; 6) rgb="15 15 15" ;; 7) rgb="63 0 0" ;;
        8) rgb="31 63 31" ;; 9) rgb="0 47 0" ;; 10 | 12) rgb="31 31 63" ;;
    esac
    set -- $rgb
    echo "$(($1 * 4 + $1 / 16)),$(($2 * 4 + $2 / 16)),$(($3 * 4 + $3 / 16))"
}

# expect_pixel FILE X Y COLOUR-INDEX [WHAT]
expect_pixel() {
    local got want
    got=$(pixel "$1" "$2" "$3")
    want=$(colour "$4")
    [ "$got" = "$want" ] || fail "${5:-pixel} ($2, $3): got $got, want colour $4 ($want)"
}

# expect_out TEXT: the program's standard output holds the line TEXT.
expect_out() { grep -qF -- "$1" "$RUN/out" || fail "output lacks: $1"; }
expect_no_out() { ! grep -qF -- "$1" "$RUN/out" || fail "output should not hold: $1"; }

# count_colour FILE X Y W H COLOUR: how many pixels of the region show the colour, a
# palette index or "R,G,B".
count_colour() {
    local want=$6
    [[ $want == *,* ]] || want=$(colour "$6")
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
        awk -v w="$want" 'NR > 1 { split($2, a, /[(),]/); if (a[2] "," a[3] "," a[4] == w) n++ } END { print n + 0 }'
}

# record_band_read TRUTH: with Decoder=1 and AutoRecord in kestra.ini, a recording of 25 s
# of the simulated band at a fixed seed (five-character groups at 2000 lpm, +18..+25 dB), the
# decoder seeded at 1899 lpm (the knob at 4), and the wait for the reading's pings.log. The
# band's truth goes to TRUTH.
record_band_read() {
    local i
    start_kestra KESTRA_CAPTURE="sim:rate=1200/h,snr=18..25,lpm=2000,text=groups,seed=11" KESTRA_SIM_TRUTH="$1"
    wait_window
    wait_ready
    click 83 180
    key r
    sleep 25
    key s
    for ((i = 0; i < 300; i++)); do [ -s "$RUN/pings.log" ] && break; sleep 0.1; done
    [ -s "$RUN/pings.log" ] || fail "no pings.log after the recording"
    sleep 1
}

# letters TEXT: its letters, blanks and the truth file's "~" left out.
letters() { tr -d ' ~' <<<"$1"; }

# faketime_lib: the path of libfaketime, for LD_PRELOAD (Debian package faketime).
faketime_lib() {
    local lib
    lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
    [ -f "$lib" ] || fail "libfaketime not found (Debian package faketime)"
    echo "$lib"
}

# recording: true while the REC button shows pressed (light yellow; raised it is grey).
recording() {
    shot "$RUN/rec.png"
    [ "$(pixel "$RUN/rec.png" 8 48)" = "$(colour 5)" ]
}

# at SECONDS: sleeps until that many seconds after the shell's SECONDS was last set to 0.
at() { local t=$(($1 - SECONDS)); [ "$t" -le 0 ] || sleep "$t"; }

# expect_soon WANT WHAT COMMAND...: COMMAND's output becomes WANT within two seconds.
expect_soon() {
    local want=$1 what=$2 got i
    shift 2
    for ((i = 0; i < 20; i++)); do
        got=$("$@")
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    fail "$what: got '$got', want '$want'"
}

# wait_out TEXT [SECONDS]: waits until the program's standard output holds TEXT.
wait_out() {
    local limit=${2:-20} i
    for ((i = 0; i < limit * 10; i++)); do
        grep -qF -- "$1" "$RUN/out" 2>/dev/null && return 0
        kill -0 "$KESTRA_PID" 2>/dev/null || fail "the program ended before printing: $1"
        sleep 0.1
    done
    fail "no \"$1\" within $limit s"
}

# hold_key_prompt: standard input becomes a pipe that stays open and empty, so that the
# program waits at "Press any key" until the test writes a key to descriptor 7.
hold_key_prompt() {
    rm -f "$RUN/stdin"
    mkfifo "$RUN/stdin"
    exec 7<>"$RUN/stdin"
}

# two_signals: SIGTERM and SIGQUIT arrive together, so that the second finds the first
# still pending; the program must end at once, status 1.
two_signals() {
    kill -STOP "$KESTRA_PID"
    kill -TERM "$KESTRA_PID"
    kill -QUIT "$KESTRA_PID"
    kill -CONT "$KESTRA_PID"
    wait_exit
    [ "$STATUS" = 1 ] || fail "two signals: status $STATUS"
    expect_out "KESTRA stopped at once by a second signal."
}
