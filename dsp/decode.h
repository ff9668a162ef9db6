// The HSCW decoder: reads high-speed Morse from a stretch of samples around a ping. The
// unit length is measured from the signal, up to ±50 % away from the seed speed; the tone
// comes from the caller, who has it from the spectrum's strongest tone, as the finder does.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct cw_decoded {
    std::string text;               // the characters read, one blank at each word gap
    std::vector<float> confidence;  // one per character of text, 0..1 (a blank's is 1)
    std::vector<size_t> at;         // one per character: its first sample in the stretch
    double speed = 0;               // lpm the text was read at: 6 s / unit length
    double unit = 0;                // unit (dot) length in samples
};

// samples: `count` unsigned 8-bit samples (128 silence) at `rate` Hz; `tone` in Hz;
// `seed_lpm` the expected speed in letters per minute (a unit lasts 6 s / lpm). Give the
// ping with some noise around it: the noise level is measured there. Keeps no state, so it
// may run on any thread. An empty text when nothing Morse-like was found.
cw_decoded cw_decode(const unsigned char* samples, size_t count, int rate, double tone,
                     double seed_lpm);
