#!/usr/bin/env bash
# Start-up failures in text mode: each ends before the window with its message and status.
. "$(dirname "$0")/lib.sh"
start_display
fresh_ini() { cp "$KESTRA_SRC/KESTRA.INE" "$RUN/kestra.ini"; rm -f "$RUN/ports.log"; }

# A wrong value: its message after three empty lines, status 1, the mixer untouched.
ini_set Period 3
start_kestra
wait_exit
[ "$STATUS" = 1 ] || fail "wrong Period: status $STATUS"
[ "$(tail -n 4 "$RUN/out")" = $'\n\n\nWrong Period parameter in KESTRA.INI !' ] ||
    fail "wrong Period: not the message after three empty lines: $(tail -n 4 "$RUN/out" | od -c | head -n 3)"
[ ! -s "$RUN/ports.log" ] || fail "wrong Period: mixer ports were written"
expect_out "WAV directory created"

# A missing key is named; the WAV folder exists now, so it is not announced again.
fresh_ini
sed -i '/^TxSpeed=/d' "$RUN/kestra.ini"
start_kestra
wait_exit
[ "$STATUS" = 1 ] || fail "missing key: status $STATUS"
expect_out "Cannot find parameter in KESTRA.INI : TxSpeed"
expect_no_out "WAV directory created"

# No kestra.ini at all: the four lines.
rm "$RUN/kestra.ini"
start_kestra
wait_exit
[ "$STATUS" = 1 ] || fail "no kestra.ini: status $STATUS"
for line in "There is not KESTRA.INI file." "If you are from Europe copy KESTRA.INE to KESTRA.INI." \
    "If you are from America copy KESTRA.INA to KESTRA.INI." "Then edit KESTRA.INI and set parameters to be best for you."; do
    expect_out "$line"
done

# Too little conventional memory: the largest block in paragraphs, status 1.
fresh_ini
start_kestra KESTRA_LOWMEM_KB=100
wait_exit
[ "$STATUS" = 1 ] || fail "no dos memory: status $STATUS"
expect_out "Unable to allocate dos memory - max size is 6400"
[ ! -s "$RUN/ports.log" ] || fail "no dos memory: mixer ports were written"

# The summary of a valid start, up to the key prompt; the key wait ends at end of input.
ini_set TXPort 5
ini_set SampleRate 8000
: >"$RUN/stdin"
start_kestra -BLASTER
wait_exit
for line in "Memory allocated for main buffers.... : 1240064 bytes" "Memory allocated for short buffers... : 120832 * 8 bytes" \
    "Sample rate : 8000 Hz" "MyCall : N0CALL  " "- PTT port : LPT1" "PTT active : off" "AutoPeriod : 2.5 min" \
    "Press any key to start KESTRA V0.70Beta!..."; do
    expect_out "$line"
done
# Without BLASTER the mixer cannot be found: the message once, status 1.
[ "$STATUS" = 1 ] || fail "BLASTER: status $STATUS"
[ "$(grep -c "Cannot find BLASTER environment variable !!" "$RUN/out")" = 1 ] || fail "BLASTER message not given once"
echo "startup: all cases passed"
