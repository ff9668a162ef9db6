// Dcode, with Decoder=1: the HSCW decoder (dsp/decode) reads the ping at the pick pointer
// of the shown buffer, or every ping the finder finds in it, and the text goes on the
// "Decoded:" line. With AutoRecord, every recording is read so at its end, and each ping's
// line is appended to pings.log. The finder and the decoder run on worker threads, each of
// which gets a copy of the samples and hands back plain records: they touch no global of
// the program, and the program thread goes on ticking meanwhile.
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
// the waveform: `maska` as the tick's) and 0x010 is cleared; a count of pings found at a
// recording's end goes on the help line.
void dcode_poll(int maska);
// The main loop, every pass: at the end of a recording the finder counts the pings of the
// main buffer (PingFinder=1 or Decoder=1), and with Decoder=1 and AutoRecord they are
// read and logged.
void dcode_watch(bool recording);
// The pings of the shown buffer, found on a worker while this thread keeps the sound
// streams fed; it returns when they are found.
std::vector<ping> find_pings_fed();
// "+7 dB 320 ms  OK1DEF YU7QXZ 26" for ping p of the shown buffer, its text cut so that
// `tail` fits after it on the "Decoded:" line; "" when it was not read.
std::string dcode_line(const ping& p, const std::string& tail = "");
// One line of pings.log: UTC time of the period, start in the buffer, width, peak, tone,
// speed and text.
std::string pings_log_line(long period_utc, const dcode_ping& r, int rate);
void dcode_reset();  // nothing read; a reading still running is forgotten
void ispis_decoded(const std::string& text);  // the text after "Decoded:", cleared first
