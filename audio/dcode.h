// Dcode, with Decoder=1: the HSCW decoder (dsp/decode) reads the ping at the pick pointer
// of the shown buffer, or every ping the finder finds in it, and the text goes on the
// "Decoded:" line. With AutoRecord, every recording is read so at its end, and each ping's
// line is appended to pings.log. The reading runs on a worker thread of its own, which gets
// a copy of the samples and hands back plain records: it touches no global of the program.
#pragma once
#include <string>
#include <vector>

#include "dsp/decode.h"
#include "dsp/finder.h"

struct dcode_ping {
    ping where;    // as the finder found it, start in the buffer read
    cw_decoded d;  // what was read in it
};

extern std::vector<dcode_ping> dcode_read;  // the pings of the last reading, in buffer order
extern int dcode_buffer;                    // the buffer they were read from, 0..8; -1 = none
extern const char* const PINGS_LOG;         // "pings.log", in the station folder

// Dcode and its GO: status with 0x010 set; starts a reading of the shown buffer and returns
// the status with 0x010 kept while it runs, or without it when one runs already.
int decode(int status);
// Every tick: a finished reading goes on the "Decoded:" line (when the main screen shows
// the waveform: `maska` as the tick's) and 0x010 is cleared.
void dcode_poll(int maska);
// The main loop, every pass: at the end of a recording, with AutoRecord, the main buffer is
// read and logged.
void dcode_watch(bool recording);
// The line for ping p of the shown buffer with its text, or "" when it was not read.
std::string dcode_line(const ping& p);
// One line of pings.log: UTC time of the period, start in the buffer, width, peak, tone,
// speed and text.
std::string pings_log_line(long period_utc, const dcode_ping& r, int rate);
void dcode_reset();  // nothing read; a reading still running is forgotten
void ispis_decoded(const std::string& text);  // the text after "Decoded:", cleared first
