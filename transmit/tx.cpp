#include "transmit/tx.h"

#include <cmath>
#include <cstring>

#include "core/config.h"
#include "dsp/morse.h"
#include "platform/bus.h"
#include "platform/parallel.h"
#include "platform/serial.h"

int TX = 0;
int TXNEXT = 0;
int TXpos = 0;
int TXlen = 0;
int TXsign = -1;
int TXin = 0;
int inima = 0;
const char* signs = "";
unsigned char oldsine = 128;
int32_t pauza = 0;
unsigned char* tx_sinus = nullptr;
int SINELENGHT = TX_SINUS_SIZE;
int sinebrojac = 0;
int32_t sinecnt = 0;
double sineima = 0;
double sinetmp = 0;
char* txtext = nullptr;
AUDIOSTREAM* tx_signal = nullptr;

namespace {

const unsigned char SILENCE = 128;
const int LINE = 80;           // characters per line of txtext
const int SHOWN = 40;          // characters of a line the message panel shows
const int FIRST_END = 101;     // the first entry that may end the table
const double TWO_PI = 6.2831852;                    // the table's own constants, as
const double DEGREES_PER_RADIAN = 57.29577866666166;  // they decide where it ends

// COM1..COM4 modem control registers, LPT1 and LPT2 data registers, by TXPort.
const uint16_t PTT_REGISTER[] = {0, 0x3FC, 0x2FC, 0x3EC, 0x2EC, 0x378, 0x278};
const uint8_t MCR_DTR_RTS = 0x03;
const int LAST_COM = 4, LAST_LPT = 6;

}  // namespace

void tx_reset() {
    TX = TXNEXT = 0;
    TXpos = TXlen = TXin = inima = 0;
    TXsign = -1;
    signs = "";
    oldsine = SILENCE;
    pauza = 0;
    sinebrojac = 0;
    sinecnt = 0;
}

void set_tx() {
    inima = (int)(DSP_SPEED * 6.0 / TXSPEED);
    TXin = 0;
}

// The table holds at least 102 samples and ends at the first one after them whose phase
// falls in the first degree of a cycle, so that played in a circle it repeats whole
// cycles; with no such sample within the table's size it is simply full.
void set_sine() {
    sinecnt = 0;
    sineima = (double)DSP_SPEED / TXTONE;
    sinetmp = TWO_PI / sineima;
    SINELENGHT = TX_SINUS_SIZE;
    for (int i = 0; i < TX_SINUS_SIZE; i++) {
        tx_sinus[i] = sinus();
        if (i < FIRST_END) continue;
        long d = (long)(sinecnt * sinetmp * DEGREES_PER_RADIAN);
        if (d % 360 == 0) {
            SINELENGHT = i + 1;
            break;
        }
    }
    sinebrojac = 0;
}

unsigned char sinus() {
    sinecnt++;
    return (unsigned char)(std::sin(sinecnt * sinetmp) * 127.0 + 128.0);
}

// The table is read from entry 1 after a rebuild, and entry 0 follows the last one.
unsigned char sine() {
    if (FPU == 1) return sinus();
    if (++sinebrojac >= SINELENGHT) sinebrojac = 0;
    return tx_sinus[sinebrojac];
}

const char* dobavi_sign(unsigned char c) { return MORSE[c & 63]; }

// Keyer states, one step per sample:
//   TX 7 (tune)  -> tone, nothing else moves
//   TXsign -1    -> fetch character TXpos of the message, TXsign 0
//   element      -> tone or silence for inima + 1 samples, then the next element;
//                   past the pattern's end TXsign -1 again
// A line with no end marker (TXlen 0) is keyed as the 40 characters the panel shows.
unsigned char transmite() {
    if (TX == TX_TUNE) return sine();
    if (TXsign == -1) {
        signs = dobavi_sign((unsigned char)txtext[(TX - 1) * LINE + TXpos]);
        TXpos = (TXpos + 1) % (TXlen > 0 ? TXlen : SHOWN);
        TXsign = 0;
    }
    oldsine = signs[TXsign] == '1' ? sine() : SILENCE;
    if (TXin < inima) {
        TXin++;
    } else {
        TXin = 0;
        TXsign++;
        if (TXsign >= (int)std::strlen(signs)) TXsign = -1;
    }
    return oldsine;
}

// An idle keyer (TX 0, with a stream left open) fills silence rather than reading a line.
void puni_tx_signal(unsigned char* data) {
    if (TX < 1 || TX > TX_TUNE) {
        std::memset(data, SILENCE, (size_t)PLAYBUF);
        return;
    }
    for (int i = 0; i < PLAYBUF; i++) {
        if (pauza > 0) {
            pauza--;
            data[i] = SILENCE;
        } else {
            data[i] = transmite();
        }
    }
}

// Modem control register: DTR and RTS follow the key, OUT1, OUT2 and loop-back keep
// their values. Data register: all eight lines.
void PTT(int status) {
    if (PTTActive == 0) return;
    if (TXPort >= 1 && TXPort <= LAST_COM) {
        uint16_t mcr = PTT_REGISTER[TXPort];
        uint8_t v = port_in(mcr) & (uint8_t)~MCR_DTR_RTS;
        if (status) v |= MCR_DTR_RTS;
        port_out(mcr, v);
    } else if (TXPort > LAST_COM && TXPort <= LAST_LPT) {
        port_out(PTT_REGISTER[TXPort], status ? 0xFF : 0x00);
    }
}

const char* ptt_open() {
    if (TXPort >= 1 && TXPort <= LAST_COM) return serial_attach(TXPort);
    if (TXPort > LAST_COM && TXPort <= LAST_LPT) return parallel_attach(TXPort - LAST_COM);
    return nullptr;
}
