// The settings of kestra.ini: the 31 keys, read once at start-up in a fixed order,
// each mandatory and range-checked, through the two readers of the file, and the
// optional keys after them. The call sign
// and the six templates it reads are the messages' (transmit/messages.h).
#pragma once
#include <cstdio>
#include <string>

extern long DSP_SPEED;       // sample rate, Hz (4000..44100)
extern int FORCE_VESA;       // 1 = full-screen driver, 0 = library's choice
extern long GUSTOCA;         // samples plotted across the waveform view
extern long SPACEDELAY;      // ms by which the SPACE mark is set back
extern long TXSPEED;         // transmit speed, letters per minute
extern long TXTONE;          // transmit tone, Hz
extern long PERIOD;          // 0 off, 1 = 1.0-minute, 2 = 2.5-minute periods
extern int AUTORECORD;       // 0 off, else on
extern int LOOPRECORDING;    // 1 = restart a full recording when no period is set
extern int PLAYBUF;          // samples per DMA block and per stream buffer
extern int RECORD_SOURCE;    // 0 microphone, 1 line input
extern int MASTER_VOLUME;    // 0..15
extern int MASTER_CHANNEL;   // bit 0 left, bit 1 right
extern int WAVE_VOLUME;      // 0..15
extern int WAVE_CHANNEL;     // bit 0 left, bit 1 right
extern int LINEIN_VOLUME;    // 0..15
extern int LINEIN_CHANNEL;   // bit 0 left, bit 1 right
extern int FPU;              // 1 = compute every tone sample, 0 = sine table
extern int TXPort;           // 0 none, 1..4 COM1..COM4, 5 LPT1, 6 LPT2
extern long TXDelay;         // ms from PTT on to the first tone
extern long PTTActive;       // 1 = drive the PTT port
extern long TxPeriod;        // optional: 0 as the periods run; 1/2 = transmit in the first/second period of each pair
extern long DECODER;         // optional Decoder=: 1 = FFT, Dcode and Dcode spd. work, 0 = greyed
extern long PINGFINDER;      // optional PingFinder=: 1 = keys n/b, the ping read-out and count, 0 = none

// Returns the number after the key ("SampleRate="), or -1 when there is none.
// Ends the program when the file or the key is missing.
long parametar(const char* key);
// Reads and checks all 31 keys in their order, then the optional ones; the first wrong
// one ends the program.
void ucitaj_ini();
// The rule both the readers and the writer find a key's line by: the first piece of at
// most 79 characters (up to and including a line break) that begins with `key`, case
// ignored. Copies the piece into `piece` (80 bytes) and returns its offset, or -1.
long find_key(FILE* f, const char* key, char* piece);
// The number in the first 10 characters after a key's "=": blanks and tabs, then a sign
// and digits, 9 characters at most; -1 when no digit is there.
long read_number(const char* value);
// Writes one value after its key into the text of kestra.ini; false when no line has it.
bool change(const char* key, int value, std::string& text);
// The six mixer levels into the text, in SAVE's order; returns the first key that has no
// line (the text is then to be thrown away), or nullptr.
const char* change_levels(std::string& text);
// SAVE's writer: the six mixer levels into kestra.ini, which is replaced whole or not at
// all. Returns "" when written, else a short text for the mixer window; the full reason
// goes to standard error.
std::string save_levels();
// Prints the message after three empty lines and ends with status 1, without clean-up.
[[noreturn]] void error(const char* message);
