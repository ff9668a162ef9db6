// The Morse keyer and the sine generator that turn one message line into keyed tone, one
// stream buffer at a time, and the PTT port that keys the transmitter.
#pragma once
#include <cstdint>

struct AUDIOSTREAM;  // the library's stream, opened and stopped by transmit control (transmit/send)

const int TX_SINUS_SIZE = 5000;  // bytes of tx_sinus
const int TX_TUNE = 7;           // TX while the tune is sent

extern int TX;                   // 0 idle, 1..6 message being sent, 7 tune
extern int TXNEXT;               // automatic message: 1..6, 7 tune, 0 none
extern int TXpos;                // next character of the message to fetch, 0-based
extern int TXlen;                // characters keyed in a loop; 0 = no end marker found
extern int TXsign;               // position in the current pattern; -1 = fetch a character
extern int TXin;                 // samples produced of the current element
extern int inima;                // element length minus one, samples
extern const char* signs;        // pattern of the character being keyed
extern unsigned char oldsine;    // the sample produced last
extern int32_t pauza;            // samples of silence still to come before the keying
extern unsigned char* tx_sinus;  // sine table, TX_SINUS_SIZE bytes: SINELENGHT entries, then their repetition
extern int SINELENGHT;           // valid entries of tx_sinus, 102..5000
extern int sinebrojac;           // read index into tx_sinus
extern int32_t sinecnt;          // phase counter, samples
extern double sineima;           // samples per tone cycle
extern double sinetmp;           // phase step, radians per sample
extern char* txtext;             // 640 bytes: eight lines of 80 characters
extern AUDIOSTREAM* tx_signal;   // exists from send to stopsend

void tx_reset();  // nothing keyed, no automatic message, the keyer and the sine at their start
void set_tx();    // element length from TXSPEED and DSP_SPEED
void set_sine();  // sine table from TXTONE and DSP_SPEED
unsigned char sinus();  // the computed tone sample of the next phase step
unsigned char sine();   // the next tone sample, computed (FPU 1) or from the table
// The pattern of a character, by its low six bits: "1" one unit of tone, " " one of
// silence, three blanks at the end; "]" has the empty pattern.
const char* dobavi_sign(unsigned char c);
unsigned char transmite();                // one keyer step: the next sample
void puni_tx_signal(unsigned char* data);  // fills PLAYBUF samples: leading silence, then keying

void PTT(int status);   // status != 0 keys the configured port, 0 releases; nothing while PTTActive is 0
// Opens the Linux end of the configured port (TXPort 1..6); nullptr when it works or
// there is no port, else the failure in words.
const char* ptt_open();
