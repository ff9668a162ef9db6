// WAV files as bytes: the header of an 8-bit mono PCM RIFF/WAVE file read and checked,
// its samples converted to the card's rate by sample-and-hold, and the header written.
// Nothing here draws: the WAV dialog (dialogs/wav) passes a procedure for the progress.
#pragma once
#include <cstdint>
#include <cstdio>

// The byte reader of the samples.
extern unsigned char bafer[256];  // bytes read ahead from the file
extern int pointer;               // next byte of bafer to hand out
extern int duzina;                // bytes in bafer

const int WAV_HEADER_BYTES = 44;  // the header as written, up to the samples
const uint32_t WAV_PROGRESS_EVERY = 1000;  // samples between two progress reports

struct wav_format {
    uint32_t rate;  // the file's sample rate, Hz
    uint32_t left;  // bytes of the data chunk not yet read
};

// 1 with the next byte of the file in *data, or -1 at its end or on a read error.
int uzmi_podatak(FILE* handle, unsigned char* data);
// Reads the header up to the data chunk's samples into *w. nullptr when the file can be
// loaded; otherwise the first line of the message: "Not mono", "Not 8bit" or "Format".
// reading() (when not nullptr) is called about once a millisecond while the search for
// the data chunk reads, which may take long: the dialog ticks there.
const char* wav_read_header(FILE* f, wav_format* w, void (*reading)());
// Fills s[0..n) from the data chunk at `rate` Hz: index t holds the file's byte
// trunc((t + 1) * w.rate / rate) - 1, silence before the first and after the data ends.
// progress(t, n) is called as the samples go in. nullptr when read, "Read" when a read
// error cut the samples short (what was read is kept).
const char* wav_read_samples(FILE* f, wav_format w, long rate, unsigned char* s, uint32_t n,
                             void (*progress)(uint32_t done, uint32_t total));
// The header of a file of n samples at `rate` Hz (its low 16 bits, as the program writes it).
void wav_header(unsigned char* out, uint32_t n, long rate);
