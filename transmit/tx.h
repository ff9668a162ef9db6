// The Morse keyer, the sine generator and the PTT port.
#pragma once
#include <allegro.h>

extern int TX;                  // 0 idle, 1..6 message being sent, 7 tune
extern int TXNEXT;              // automatic message: 1..6, 7 tune, 0 none
extern unsigned char* tx_sinus;  // sine table, 5000 bytes
extern char* txtext;            // 640 bytes: eight lines of 80 characters
extern AUDIOSTREAM* tx_stream;  // exists from send to stopsend

void PTT(int on);  // keys (1) or releases (0) the configured port
void puni_tx_signal(unsigned char* out);  // fills PLAYBUF samples of keyed tone
void stop_tx_stream();  // stops and forgets the transmit stream if it exists
