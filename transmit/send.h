// Starting and stopping transmissions, the TX speed and tone controls, the PTT switch.
#pragma once

void send(int what);  // 0..5 message, 6 tune, -1..-6 toggle the automatic message
void stopsend();
void ispis_ptt(int look);  // 2*PTTActive, plus 1 pressed
void ispis_txspeed(long value, int look);
void ispis_txtone(long value, int look);
long txspeed_left(long value);
long txspeed_right(long value);
long txspeed_somewhere();
long txtone_left(long value);
long txtone_right(long value);
long txtone_somewhere();
