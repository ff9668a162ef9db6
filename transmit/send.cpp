#include "transmit/send.h"

#include "core/config.h"

// Not built yet: transmit control.
void send(int) {}
void stopsend() {}
void ispis_ptt(int) {}
void ispis_txspeed(long, int) {}
void ispis_txtone(long, int) {}
long txspeed_left(long value) { return value; }
long txspeed_right(long value) { return value; }
long txspeed_somewhere() { return TXSPEED; }
long txtone_left(long value) { return value; }
long txtone_right(long value) { return value; }
long txtone_somewhere() { return TXTONE; }
