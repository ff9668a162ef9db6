// The ping finder: meteor pings in a recording of unsigned 8-bit samples (128 = silence).
// Square-law power in narrow channels across the receiver's passband finds a ping, and the
// power over the whole passband, against a running median of the noise floor, the stretch
// it stands above the noise. Its ends are then placed in a narrow band around its tone,
// where the noise lies far under the noise in 2500 Hz: where the tone's power rises above
// the noise power in 2500 Hz, and where the decay of its tail falls back under it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct ping {
    size_t start;    // sample index of its rise above the noise
    size_t width;    // samples above the noise in 2500 Hz (the stretch that found it held MIN_PING_MS)
    double peak_db;  // its strongest key-down power over the noise in 2500 Hz
    double tone_hz;  // strongest_tone over the ping (dsp/spectrum)
};

const double MIN_PING_MS = 40;  // shorter stretches in the passband are no ping
const double PASS_LO_HZ = 300, PASS_HI_HZ = 2700;  // where pings are looked for

// The pings of `n` samples at `rate` Hz, in order of their start.
std::vector<ping> find_pings(const uint8_t* samples, size_t n, unsigned rate);
