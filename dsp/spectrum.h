// Power spectra of unsigned 8-bit samples (128 = silence) through FFTW, and the strongest
// tone in a range of frequencies: the one tone measurement that the ping finder, the
// decoder and the spectrum view share. FFTW plans are made once per size and kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Power of `n` samples through a Hann window, bin k at k * rate / n Hz for k = 0 .. n/2,
// in sample units squared: the bins of white noise sum to its mean square, and a sine of
// amplitude A sums to A * A / 2 over the bins of its main lobe. Empty for n < 2.
void power_spectrum(const uint8_t* samples, size_t n, std::vector<double>& power);

// |X[k]|^2 for k = 0 .. n/2 of n real values as they are, without window or scaling: the
// transform under the two procedures here, for callers that window and scale themselves.
void frame_power(const double* x, size_t n, double* power);

struct tone_peak {
    double hz;     // 0 when the range holds no bin
    double power;  // of the strongest bin, as in power_spectrum
};

// The strongest tone of `n` samples at `rate` Hz between lo_hz and hi_hz, to a fraction
// of a bin: the window is zero-padded to at least four times its length and the peak is
// placed on a parabola through the logarithms of its bin and the two beside it.
tone_peak strongest_tone(const uint8_t* samples, size_t n, unsigned rate, double lo_hz, double hi_hz);
