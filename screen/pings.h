// The ping finder at the operator's hand, with PingFinder=1 or Decoder=1: n and b move the
// pick pointer to just before the next or the previous ping of the shown buffer, so that
// PICK plays it at once, and the "Decoded:" line reports that ping, with its text when the
// decoder has read it; at the end of every recording the help line says how many pings the
// main buffer holds.
#pragma once
#include <string>
#include <vector>

#include "dsp/finder.h"

extern std::vector<ping> pings_shown;  // the pings of the shown buffer, as found by the last n or b
extern int ping_current;               // the one reported, index into pings_shown; -1 = none

// PingFinder=1, or Decoder=1, which reads the pings the finder finds.
bool pings_on();
// "12.34 s  320 ms  +7 dB  1012 Hz  (3 of 11)": start in the buffer, width, peak, tone,
// and which of how many.
std::string ping_readout(const ping& p, int index, int count);
// n (+1) and b (-1): the next ping after the pick pointer, or the one before it, wrapping.
void ping_step(int direction);
// "11 pings found, n for the next" on the help line.
void pings_count(size_t found);
void pings_reset();
