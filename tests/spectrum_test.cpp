/*
 * Checks the power spectrum and the tone finder against synthetic 8-bit signals whose power and
 * frequency are known in advance. A generator mixes sines and seeded noise around the midpoint
 * 128, so each run sees identical samples. The first test compares summed bins with theoretical
 * power; the second checks where the strongest tone lands, then inputs too short to analyse.
 */
#include "dsp/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Tones of the given amplitudes and frequencies, plus Gaussian noise, as 8-bit samples.
std::vector<uint8_t> signal(unsigned rate, size_t n, std::vector<std::pair<double, double>> tones, double noise,
                            unsigned seed = 1) {
    std::mt19937 rng(seed);
    // The distribution needs a positive deviation, so zero noise builds it with 1 and never draws
    // from it.
    std::normal_distribution<double> g(0, noise > 0 ? noise : 1);
    std::vector<uint8_t> s(n);
    for (size_t i = 0; i < n; i++) {
        double v = 128 + (noise > 0 ? g(rng) : 0);
        for (auto [a, hz] : tones) v += a * std::sin(2 * M_PI * hz * i / rate);
        // Clamping keeps loud peaks from wrapping round in the 8-bit conversion.
        s[i] = (uint8_t)std::clamp(std::lround(v), 0L, 255L);
    }
    return s;
}

TEST(Spectrum, ASineSumsToItsPowerAndNoiseToItsMeanSquare) {
    const unsigned rate = 11025;
    std::vector<double> p;
    std::vector<uint8_t> s = signal(rate, 1024, {{40, 1000}}, 0);
    power_spectrum(s.data(), s.size(), p);
    ASSERT_EQ(p.size(), 513u);
    // 1000 Hz falls at bin 92.88, so k is 93 and bins 91 to 95 gather the power the window
    // spreads.
    size_t k = (size_t)std::lround(1000.0 * 1024 / rate);
    double lobe = 0;
    for (size_t j = k - 2; j <= k + 2; j++) lobe += p[j];
    EXPECT_NEAR(lobe, 40.0 * 40 / 2, 800 * 0.03);
    s = signal(rate, 4096, {}, 5);
    power_spectrum(s.data(), s.size(), p);
    double sum = 0;
    for (double v : p) sum += v;
    EXPECT_NEAR(sum, 25 + 1.0 / 12, 25 * 0.08);  // the rounding to 8 bits adds 1/12
}

TEST(Spectrum, StrongestToneIsPlacedBetweenBinsAndOnlyInsideItsRange) {
    struct {
        const char* what;
        unsigned rate;
        size_t n;
        double hz, lo, hi, expected, tolerance;
    } cases[] = {
        {"a short ping at 11025 Hz", 11025, 551, 1012.3, 300, 2700, 1012.3, 0.1},
        {"on a bin at 44100 Hz", 44100, 4096, 44100.0 * 100 / 4096, 300, 2700, 44100.0 * 100 / 4096, 0.1},
        {"between bins at 8000 Hz", 8000, 1000, 777.7, 300, 2700, 777.7, 0.1},
        {"below the range: the noise's strongest, not the tone", 11025, 2048, 250, 300, 2700, -1, 0},
        {"a range with no bin", 11025, 2048, 1000, 1000.1, 1000.2, 0, 0},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> s = signal(c.rate, c.n, {{30, c.hz}}, 2);
        tone_peak t = strongest_tone(s.data(), s.size(), c.rate, c.lo, c.hi);
        // A negative expectation marks a tone outside the range: the peak found must stay under
        // 45, a tenth of the tone's 450.
        if (c.expected < 0) {
            EXPECT_GE(t.hz, c.lo) << c.what;
            EXPECT_LT(t.power, 30.0 * 30 / 2 / 10) << c.what;
        } else {
            EXPECT_NEAR(t.hz, c.expected, c.tolerance) << c.what;
        }
    }
    // A weaker tone in range wins over a stronger one outside it.
    std::vector<uint8_t> s = signal(11025, 2048, {{50, 2000}, {10, 900}}, 1);
    EXPECT_NEAR(strongest_tone(s.data(), s.size(), 11025, 300, 1500).hz, 900, 2);
    EXPECT_NEAR(strongest_tone(s.data(), s.size(), 11025, 300, 2700).hz, 2000, 2);
    EXPECT_EQ(strongest_tone(s.data(), 1, 11025, 300, 2700).hz, 0);
    // Starts filled, so the check shows that a single sample empties the result.
    std::vector<double> p = {1};
    power_spectrum(s.data(), 1, p);
    EXPECT_TRUE(p.empty());
}

}  // namespace
