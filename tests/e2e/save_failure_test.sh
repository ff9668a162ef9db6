#!/usr/bin/env bash
# SAVE writes the file a symlinked kestra.ini names and keeps its mode; a SAVE that cannot
# write fails alone: the mixer window says so, kestra.ini stays as it was and the
# session goes on to a normal end.
. "$(dirname "$0")/lib.sh"

# open_mixer_and_save: Master dragged to volume 3, then SAVE pressed.
open_mixer_and_save() {
    key v
    drag 1 470 188 446 188
    click 450 260
}

# A symlink (through a second one) to a read-only file elsewhere.
mkdir "$RUN/conf"
mv "$RUN/kestra.ini" "$RUN/conf/kestra.real"
chmod 0444 "$RUN/conf/kestra.real"
ln -s kestra.real "$RUN/conf/kestra.link"
ln -s conf/kestra.link "$RUN/kestra.ini"
start_kestra
wait_window
open_mixer_and_save
key Escape
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "symlink: status $STATUS"
[ -L "$RUN/kestra.ini" ] && [ -L "$RUN/conf/kestra.link" ] || fail "a link was replaced by a plain file"
grep -q "^MasterVolume=3     " "$RUN/conf/kestra.real" || fail "the linked file does not hold the new level"
[ "$(stat -c %a "$RUN/conf/kestra.real")" = 444 ] || fail "mode now $(stat -c %a "$RUN/conf/kestra.real")"
[ "$(ls -A "$RUN/conf" | wc -l)" = 2 ] || fail "left beside it: $(ls -A "$RUN/conf")"

# A read-only working folder: a private mount namespace with the folder bound read-only.
if [ "$(id -u)" != 0 ]; then
    echo "save failure: symlink case passed; read-only folder SKIPPED: needs root for a private mount namespace"
    exit 0
fi
work=$RUN/work
mkdir "$work"
cp "$KESTRA_SRC/KESTRA.INE" "$work/kestra.ini"
cp "$RUN/font.dat" "$work/"
mkdir "$work/WAV"
cp "$work/kestra.ini" "$RUN/kestra.before"
cat >"$RUN/read-only" <<SH
#!/bin/sh
exec unshare -m sh -c 'mount --bind "$work" "$work" && mount -o remount,bind,ro "$work" && cd "$work" && exec "$KESTRA_BIN"'
SH
chmod 755 "$RUN/read-only"
KESTRA_BIN=$RUN/read-only
blocks() { grep -c "^out 22C 24$" "$RUN/ports.log" || true; }  # DSP blocks started
sed -i 's/^Period=.*/Period=0/' "$work/kestra.ini"
cp "$work/kestra.ini" "$RUN/kestra.before"
start_kestra
wait_window
key r  # a recording runs through the failed SAVE
open_mixer_and_save
shot "$RUN/failed.png"
[ "$(count_colour "$RUN/failed.png" 402 255 185 11 7)" -gt 20 ] || fail "no message in the mixer window"
grep -qF "SAVE: cannot create a new file beside kestra.ini: Read-only file system; KESTRA.INI is unchanged." "$RUN/err" ||
    fail "no reason on standard error"
sleep 2.2  # the message's time
shot "$RUN/after.png"
[ "$(count_colour "$RUN/after.png" 402 255 185 11 7)" = 0 ] || fail "the message stayed"
expect_pixel "$RUN/after.png" 415 262 4 "SAVE released again"
cmp -s "$work/kestra.ini" "$RUN/kestra.before" || fail "kestra.ini changed"
n=$(blocks)
sleep 1
[ "$(blocks)" -gt "$n" ] || fail "the recording stopped with the failed SAVE"
key Escape
kill -0 "$KESTRA_PID" || fail "the program ended after the failed SAVE"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "read-only folder: status $STATUS"
expect_out "73 de VARGO"
echo "save failure: all cases passed"
