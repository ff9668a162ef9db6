#!/usr/bin/env bash
# A period boundary during a transmission, with 1.0-minute periods and AutoRecord on,
# while a dialog that reads keys is open: the mixer window, the message-line editor and
# the WAV name box. The boundary releases PTT by itself while the dialog stays open,
# types nothing into it, and the recording it asks for starts once the dialog is closed.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

periods_with_ptt 1 1
ini_set SampleRate 11025
mkdir -p "$RUN/WAV"
sox -D -n -r 11025 -b 8 -e unsigned-integer -c 1 "$RUN/WAV/TONE1.WAV" synth 1 sine 700 vol 0.9
boundary=$(date -d "2024-01-15 12:01:00" +%s)

region() { convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
row2() { region "$1" 207 325 320 8; }

# keyed_through_boundary WHAT START: PTT was keyed before the boundary and is released
# at it, with the dialog still open; START is the second of 12:00 the clock began at.
keyed_through_boundary() {
    wait_log "$LOG" "DTR=1 RTS=1" 5
    at $((64 - $2))
    [ "$(log_states "$LOG" | tail -n 1)" = "DTR=0 RTS=0" ] || fail "$1: PTT still keyed after the boundary"
    local off
    off=$(log_time "$LOG" "DTR=0")
    within "$off" "$boundary" $((boundary + 2)) || fail "$1: PTT released at $off, not at the boundary $boundary"
    echo "$1: released $(awk -v t="$off" -v b="$boundary" 'BEGIN { print t - b }') s after the boundary"
}

# finish WHAT: the requested recording runs once the dialog is closed; Alt+X ends it all.
finish() {
    sleep 1
    recording || fail "$1: no recording after the dialog closed"
    key alt+x
    wait_exit
    [ "$STATUS" = 0 ] || fail "$1: exit status $STATUS"
    [ "$(log_states "$LOG" | tail -n 1)" = "DTR=0 RTS=0" ] || fail "$1: PTT keyed at the end"
    rm -f "$LOG"
}

SECONDS=0
start_kestra LD_PRELOAD="$(faketime_lib)" FAKETIME="@2024-01-15 12:00:48"
wait_window
click 560 303  # SEND 1
key v          # the mixer window, which ignores every key but Esc
keyed_through_boundary "mixer window" 48
key Escape
finish "mixer window"

SECONDS=0
start_kestra LD_PRELOAD="$(faketime_lib)" FAKETIME="@2024-01-15 12:00:48"
wait_window
hover 400 250
shot "$RUN/row_before.png"
click 560 303
key shift+2    # message line 2 in the editor
keyed_through_boundary "line editor" 48
key Return
hover 400 250
shot "$RUN/row_after.png"
[ "$(row2 "$RUN/row_before.png")" = "$(row2 "$RUN/row_after.png")" ] || fail "line editor: the boundary typed into message 2"
finish "line editor"

SECONDS=0
start_kestra LD_PRELOAD="$(faketime_lib)" FAKETIME="@2024-01-15 12:00:44"
wait_window
key F1
key alt+l
type_line TONE1
sleep 1
click 560 303
key alt+s n    # the name box of Save, "N" typed
keyed_through_boundary "name box" 44
key b Return
sleep 1
[ -f "$RUN/WAV/NB.WAV" ] || fail "name box: no WAV/NB.WAV ($(ls "$RUN/WAV" | tr '\n' ' '))"
finish "name box"
echo "boundary under dialogs: all cases passed"
