#!/usr/bin/env bash
# The card's mixer reaches a real ALSA control device, the PulseAudio control plugin of a
# private sound server: while the program runs, Master follows the card's master
# register; after every way out, Master is back at exactly the operator's level.
. "$(dirname "$0")/lib.sh"
pulse=$RUN/pulse
mkdir "$pulse"
cat >"$pulse/test.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$pulse/native
load-module module-null-sink sink_name=radio rate=44100 channels=2
set-default-sink radio
PA
# As root (CI) the server wants a home and runtime folder of its own; no pid file, so that
# servers of parallel tests do not meet.
HOME=$pulse XDG_RUNTIME_DIR=$pulse pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --disable-shm=yes -F "$pulse/test.pa" >"$pulse/log" 2>&1 &
PULSE_PID=$!
trap 'kill "$PULSE_PID" 2>/dev/null || true; cleanup' EXIT
export PULSE_SERVER=unix:$pulse/native
for ((i = 0; i < 50; i++)); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "the private sound server did not start: $(tail -n 5 "$pulse/log")"
cat >"$RUN/alsa.conf" <<CONF
pcm.!default { type pulse server "unix:$pulse/native" }
ctl.!default { type pulse server "unix:$pulse/native" }
CONF

# Master's raw volume, "LEFT RIGHT" (0..65536).
master() { pactl get-sink-volume radio | sed -n 's/.*front-left: \([0-9]*\) .*front-right: \([0-9]*\) .*/\1 \2/p'; }
OPERATOR=45875  # 70 %
expect_master() { expect_soon "$1 $1" "$2: Master" master; }  # RAW WHAT
level() { echo $((65536 * $1 / 15)); }  # the control's raw value for a register level 0..15

ini_set MasterVolume 11
ini_set Period 0
# session WAY-OUT: a session up to the mixer window; then left by WAY-OUT.
session() {
    pactl set-sink-volume radio "$OPERATOR"
    expect_master "$OPERATOR" "before the start"
    start_kestra KESTRA_MIXER=default "${@:2}"
    wait_window
    expect_master "$(level 11)" "$1: while running"
    key v
    drag 1 470 188 446 188
    expect_master "$(level 3)" "$1: the window's slider"
    key Escape
}

# A whole session (record, play, the mixer window), left with Alt+X.
session "Alt+X"
key r
sleep 1
key s
key p
sleep 1
key s
expect_master "$(level 3)" "after recording and playing"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "Alt+X: status $STATUS"
expect_master "$OPERATOR" "after Alt+X"

for sig in TERM QUIT INT HUP; do
    session "SIG$sig"
    kill -"$sig" "$KESTRA_PID"
    wait_exit
    [ "$STATUS" = 1 ] || fail "SIG$sig: status $STATUS"
    expect_master "$OPERATOR" "after SIG$sig"
done

# A second signal: the clean-up is skipped, the levels still come back.
session "two signals"
two_signals
expect_master "$OPERATOR" "after two signals"

# A crash: the handler puts the levels back before the signal ends the program.
session "a crash"
kill -SEGV "$KESTRA_PID"
wait_exit
[ "$STATUS" = 139 ] || fail "SIGSEGV: status $STATUS"
expect_master "$OPERATOR" "after a crash"

# The window killed: the X I/O error handler puts the levels back as the crash handler does.
session "the display lost"
xdotool windowkill "$WID"
wait_exit
[ "$STATUS" = 1 ] || fail "display lost: status $STATUS"
expect_master "$OPERATOR" "after the display was lost"

# A fatal error: BLASTER names a DMA channel no card has, and REC cannot start.
session "a fatal error" BLASTER="A220 I7 D4 T4"
key r
wait_exit
[ "$STATUS" = 1 ] || fail "fatal error: status $STATUS"
expect_out "Cannot init card"
expect_master "$OPERATOR" "after a fatal error"
echo "alsa mixer: all cases passed"
