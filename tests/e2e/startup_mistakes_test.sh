#!/usr/bin/env bash
# Mistakes in the settings are named at start-up, before "Press any key": a BLASTER that
# cannot be read or does not match the card in one line each and the program goes on; a platform variable
# that cannot be read, or a kestra.ini that is not a readable file, stop it with status 1.
. "$(dirname "$0")/lib.sh"
start_display
hold_key_prompt

# BLASTER against the card's jumpers (A220 I7 D1): the lines stand before the prompt.
blaster_case() {  # BLASTER LINE...
    local blaster=$1 line
    shift
    rm -f "$RUN/out" "$RUN/err"  # the last case's prompt must not be taken for this one's
    start_kestra BLASTER="$blaster"
    wait_out "Press any key to start KESTRA"
    for line in "$@"; do
        grep -qF -- "$line" "$RUN/err" || fail "BLASTER=$blaster: no line: $line; err: $(cat "$RUN/err")"
    done
    kill -TERM "$KESTRA_PID"
    wait_exit
}
blaster_case "A220 I5 D1 T4" "BLASTER says I5, the card is set to I7: recording will not work."
blaster_case "A220 I7 D3 T4" "BLASTER says D3, the card is set to D1: recording will not work."
blaster_case "A220 I16 D4" "BLASTER says I16, the card can use IRQ 2 to 15 only: recording will not work." \
    "BLASTER says D4, the card can use DMA 0 to 3 only: recording will not work."
blaster_case "A240 I7 D1" "BLASTER says A240, the card is at A220: its mixer will not be set."
# A BLASTER that cannot be read is named with what the program reads from it.
blaster_case "" 'BLASTER="" holds no setting: it reads as A220 I7 D1.'
blaster_case "@@@@ %%%%" 'BLASTER="@@@@ %%%%": "@@@@" is no setting (a letter and a number, as A220 I7 D1 T4): it reads as A220 I7 D1.'
blaster_case "A2200 I7 D1" "BLASTER says A2200, a base no card can have (210 to 260 in hex): its mixer will not be set."
blaster_case "A300 I7 D1" "BLASTER says A300, a base no card can have (210 to 260 in hex): its mixer will not be set."
start_kestra BLASTER="A220 I5 D1" KESTRA_CARD="A220 I5 D1"
wait_out "Press any key to start KESTRA"
! grep -q "BLASTER says" "$RUN/err" || fail "a matching BLASTER was reported: $(cat "$RUN/err")"
kill -TERM "$KESTRA_PID"
wait_exit

# stopped VAR=VALUE... -- TEXT: the program ends with status 1 before the prompt, saying TEXT.
stopped() {
    local settings=()
    while [ "$1" != -- ]; do settings+=("$1"); shift; done
    shift
    start_kestra "${settings[@]}"
    wait_exit 10
    [ "$STATUS" = 1 ] || fail "${settings[*]}: status $STATUS"
    expect_out "$1"
    expect_no_out "Press any key"
}
stopped KESTRA_CARD=garbage -- 'KESTRA_CARD="garbage" cannot be read: it takes the card'"'"'s jumpers as "A220 I7 D1"'
stopped KESTRA_LOWMEM_KB=abc -- 'KESTRA_LOWMEM_KB="abc" cannot be read: it takes a whole number of kilobytes from 0 to 960.'
stopped KESTRA_CARD= -- 'KESTRA_CARD="" cannot be read'
stopped KESTRA_SIM_SEED=not-a-number -- 'KESTRA_SIM_SEED="not-a-number" cannot be read: it takes a whole number from 0 to 4294967295'
stopped KESTRA_SIM_SEED=12345678901234567890 -- 'KESTRA_SIM_SEED="12345678901234567890" cannot be read'
stopped KESTRA_CAPTURE= -- 'KESTRA_CAPTURE="" cannot be read: it takes alsa:DEVICE, wav:PATH, sim, sim:SETTINGS or silence.'
stopped KESTRA_CAPTURE=sim:rate=300/h,lpm=fast -- 'KESTRA_CAPTURE="sim:rate=300/h,lpm=fast" cannot be read: lpm takes letters per minute from 1000 to 16000'

# A device or a pipe as kestra.ini is refused by name, at once.
ln -sf /dev/zero "$RUN/kestra.ini"
stopped -- "Cannot read KESTRA.INI: kestra.ini is a character device, not a regular file."
rm "$RUN/kestra.ini"
mkfifo "$RUN/kestra.ini"
stopped -- "Cannot read KESTRA.INI: kestra.ini is a pipe, not a regular file."
expect_no_out "There is not KESTRA.INI file."
rm "$RUN/kestra.ini"

# A kestra.ini that is there but cannot be read: the system's reason, not the lines for a
# missing file. Root reads any file, so the program then runs as nobody.
cp "$KESTRA_SRC/KESTRA.INE" "$RUN/kestra.ini"
chmod 000 "$RUN/kestra.ini"
if [ "$(id -u)" = 0 ]; then
    chmod 755 "$RUN"
    KESTRA_BIN_REAL=$KESTRA_BIN
    KESTRA_BIN=$RUN/as-nobody
    printf '#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups %s\n' "$KESTRA_BIN_REAL" >"$KESTRA_BIN"
    chmod 755 "$KESTRA_BIN"
fi
stopped -- "Cannot read KESTRA.INI: kestra.ini: Permission denied"
expect_no_out "There is not KESTRA.INI file."
echo "startup mistakes: all cases passed"
