// The station's own keyer output and band noise, for the decoder's tests.
#pragma once
#include <string>
#include <vector>

// The keyer's output for one pass of `message` at `lpm`, `rate` and tone `hz`, with `margin`
// seconds of silence either side, as values around 0 (the keyer's amplitude is 127).
std::vector<double> keyed(const std::string& message, long rate, long lpm, long hz, double margin);
// 8-bit samples: the keyed tone at amplitude `amp` in white noise whose power in 2500 Hz is
// `snr_db` below the tone's.
std::vector<unsigned char> with_noise(const std::vector<double>& tone, long rate, double snr_db, double amp,
                                      unsigned seed);
