#include "transmit/tx.h"

int TX = 0;
int TXNEXT = 0;
unsigned char* tx_sinus = nullptr;
char* txtext = nullptr;
AUDIOSTREAM* tx_stream = nullptr;

// Not built yet: the keyer and the PTT port.
void PTT(int) {}
void puni_tx_signal(unsigned char*) {}
void stop_tx_stream() {
    if (tx_stream) stop_audio_stream(tx_stream);
    tx_stream = nullptr;
}
