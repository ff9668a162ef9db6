// The capture sources behind platform/capture: each opens at the card's rate and
// yields unsigned 8-bit mono samples; `why` receives the reason of a failure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool alsa_capture_open(const std::string& device, unsigned rate, std::string& why);
long alsa_capture_read(uint8_t* out, size_t count, std::string& why);  // blocks; -1 = failed
void alsa_capture_close();

bool wav_capture_open(const std::string& path, unsigned rate, std::string& why);
long wav_capture_read(uint8_t* out, size_t count, std::string& why);  // loops; -1 = failed
void wav_capture_close();

// The simulated band keeps going from one sampling run to the next, and starts again when
// its settings (the text after "sim:"), `seed` (KESTRA_SIM_SEED, empty = a fresh one) or
// `truth_path` (KESTRA_SIM_TRUTH: one line per ping, empty = none) change.
bool sim_capture_open(unsigned rate, const std::string& settings, const std::string& seed,
                      const std::string& truth_path, std::string& why);
void sim_capture_read(uint8_t* out, size_t count);

// Linear interpolation from one rate to another, fed sample by sample.
struct resampler {
    uint32_t from, to;
    uint64_t position;  // of the next output sample after `previous`, in 1/to input samples
    int previous;
    bool primed;
};
void resampler_init(resampler& r, uint32_t from, uint32_t to);
// Takes one input sample and appends the output samples it completes (0 or more).
void resampler_push(resampler& r, uint8_t in, std::vector<uint8_t>& out);
