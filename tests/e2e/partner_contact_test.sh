#!/usr/bin/env bash
# A first contact with the practice partner (KESTRA_CAPTURE=sim:partner=OK1DEF), in
# 1.0-minute periods on a clock that faketime sets and runs five times as fast. The
# partner calls CQ while the station records; the operator, as an operator would, puts
# the partner's call into To Radio and makes message 1 (both calls) the automatic one;
# then message 3 (R and the report), first with PTT switched off, so that the partner,
# having heard nothing, sends its report again, then with PTT on; then message 5 (73)
# after the partner's RRRR. The truth file names each period's copy and text, and
# kestra.adi holds the contact.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/tx_lib.sh"

ini_set Period 1
ini_set AutoRecord 1
ini_set TXPort 1
ini_set PTTActive 1
export TZ=UTC
SPEED=5
FROM="2024-01-15 12:00:50"
TRUTH="$RUN/truth.txt"

# at_clock HH:MM:SS: sleeps until the program's clock shows that time of 2024-01-15.
at_clock() {
    local ahead
    ahead=$(awk -v f="$(date -d "2024-01-15 $1" +%s)" -v s="$(date -d "$FROM" +%s)" -v b="$BEGAN" \
        -v now="$(date +%s.%N)" -v x=$SPEED 'BEGIN { print b + (f - s) / x - now }')
    awk -v a="$ahead" 'BEGIN { exit !(a > 0) }' && sleep "$ahead"
    return 0
}

# period_line HH:MM: the partner's truth line of the period that begins then.
period_line() { grep "^partner 2024-01-15T$1:00Z " "$TRUTH" || true; }

# send_next ROW: a right click on message ROW's SEND makes it the automatic message.
send_next() { click 560 $((303 + 25 * ($1 - 1))) 3; }

BEGAN=$(date +%s.%N)
start_kestra LD_PRELOAD="$(faketime_lib)" FAKETIME="@$FROM x$SPEED" TZ=UTC \
    KESTRA_CAPTURE="sim:partner=OK1DEF,rate=3600/h,snr=20..30,seed=7" KESTRA_SIM_TRUTH="$TRUTH"
wait_window

at_clock 12:01:20    # recording: the partner's CQ
key t
type_line OK1DEF
send_next 1
at_clock 12:03:20    # recording: the partner's report
send_next 3
click 611 249        # PTT off
at_clock 12:05:20    # the same again: message 3 never reached it
click 611 249        # PTT on
at_clock 12:07:20    # the partner's RRRR
send_next 5
at_clock 12:09:20
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"

grep '^partner' "$TRUTH"
expect_line() { [[ "$(period_line "$1")" =~ $2 ]] || fail "period $1: '$(period_line "$1")' is not /$2/"; }
expect_line 12:01 'sent "CQ OK1DEF CQ OK1DEF "'
expect_line 12:02 'copied ".*" next report$'
expect_line 12:03 'sent "N0CALL OK1DEF ([2-5][6-9]) \1 N0CALL OK1DEF "'
expect_line 12:04 'copied "" next report$'
expect_line 12:05 'sent "N0CALL OK1DEF ([2-5][6-9]) \1 N0CALL OK1DEF "'
expect_line 12:06 'copied ".*" next rrr$'
expect_line 12:07 'sent "RRRR OK1DEF RRRR OK1DEF "'
expect_line 12:08 'copied ".*73.*" next 73$'
report=$(period_line 12:03 | sed 's/.*OK1DEF \([0-9][0-9]\) .*/\1/')

# What the station recorded: the band's pings carried the partner's texts.
pinged=$(grep -v '^partner\|^#' "$TRUTH" | cut -d' ' -f7- | tr '\n' '|')
for piece in "CQ OK1DEF" "N0CALL" "RRRR"; do
    [[ "$pinged" == *"$piece"* ]] || fail "no ping of the band carried '$piece': $pinged"
done

# PTT keyed in the three transmit periods with PTT on, not in the one with PTT off.
keyed=$(grep "DTR=1" "$RUN/com1.log" | cut -d' ' -f1 | while read -r t; do date -u -d "@${t%.*}" +%H:%M; done | tr '\n' ' ')
[ "$keyed" = "12:02 12:06 12:08 " ] || fail "PTT keyed at $keyed"

[ -f "$RUN/kestra.adi" ] || fail "no kestra.adi"
records=$("$KESTRA_ADIF_FIELDS" "$RUN/kestra.adi") || fail "kestra.adi cannot be read: $records"
echo "$records"
want="CALL=OK1DEF|COMMENT=Practice contact with the simulated partner OK1DEF|MODE=CW|PROP_MODE=MS"
want+="|QSO_DATE=20240115|QSO_DATE_OFF=20240115|RST_RCVD=$report|RST_SENT=27|TIME_OFF=120900|TIME_ON=120200"
[ "$records" = "$want" ] || fail "kestra.adi holds '$records', not '$want'"
echo "a contact with the practice partner: all cases passed"
