#!/usr/bin/env bash
# A machine without the sound card ALSA is set to use (card 31 stands for it): ALSA's
# cascades of error lines are folded into one line that says the card is missing, the
# capture source's own line stays; KESTRA_VERBOSE=1 keeps every line ALSA prints. A card
# missing behind an output that works is not said, and a mixer that cannot be opened is.
. "$(dirname "$0")/lib.sh"
printf 'defaults.pcm.card 31\ndefaults.ctl.card 31\n' >"$RUN/card31.conf"
no_card=(-KESTRA_CAPTURE ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$RUN/card31.conf")

# run_once [VAR=VALUE]: starts, opens the window, leaves with Alt+X.
run_once() {
    start_kestra "${no_card[@]}" "$@"
    wait_window
    key alt+x
    wait_exit
    [ "$STATUS" = 0 ] || fail "exit status $STATUS"
}

run_once
[ "$(grep -c '^ALSA lib' "$RUN/err")" = 0 ] || fail "ALSA's own lines reached the terminal"
[ "$(grep -c "^ALSA finds no sound card (cannot find card '31'): " "$RUN/err")" = 1 ] ||
    fail "the missing card was not said in one line"
grep -qxF "KESTRA_CAPTURE=alsa:default: cannot open the capture device: No such file or directory; the card records silence." \
    "$RUN/err" || fail "the capture source's line is missing"
[ "$(wc -l <"$RUN/err")" = 2 ] || fail "more than the two lines on standard error"

run_once KESTRA_VERBOSE=1
[ "$(grep -c '^ALSA lib' "$RUN/err")" -ge 16 ] || fail "verbose: ALSA's own lines were not all kept"
! grep -q "^ALSA finds no sound card" "$RUN/err" || fail "verbose: the folded line as well"

# A sound output that works (the file plugin) beside a control on the missing card, and
# KESTRA_MIXER naming that control: the mixer is named before the prompt, in words, and
# nothing claims that no sound card plays.
echo "defaults.ctl.card 31" >>"$RUN/alsa.conf"
hold_key_prompt
start_kestra KESTRA_MIXER=default
wait_out "Press any key to start KESTRA"
grep -qE "^No ALSA mixer 'default': .+; the system mixer is left alone\.$" "$RUN/err" ||
    fail "the mixer is not named before the prompt: $(cat "$RUN/err")"
echo x >&7
wait_window
key p
sleep 1
key s alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
[ "$(stat -c %s "$RUN/sound.raw")" -gt 0 ] || fail "nothing was played"
[ "$(wc -l <"$RUN/err")" = 1 ] || fail "more than the mixer's line: $(cat "$RUN/err")"
echo "sound without a card: all cases passed"
