// The HSCW decoder on the station's own keyer output, at every step of the TX speed
// control, with band noise added at a stated SNR in 2500 Hz.
#include "dsp/decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/keyed.h"
#include "tests/support.h"

namespace {

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Every value the TX speed control can take: 100..3000 in steps of 100, then 250 to 16500.
std::vector<long> tx_speed_steps() {
    std::vector<long> out;
    for (long s = 100; s <= 3000; s += 100) out.push_back(s);
    for (long s = 3250; s <= 16500; s += 250) out.push_back(s);
    return out;
}

struct speed_case {
    long rate, lpm;
};

class EveryTxSpeed : public testing::TestWithParam<speed_case> {};

TEST_P(EveryTxSpeed, ReadsTheKeyersMessageAtHighSnr) {
    const speed_case& c = GetParam();
    const std::string message = "OK1DEF YU7QXZ 26";
    auto s = with_noise(keyed(message, c.rate, c.lpm, 1000, 0.05), c.rate, 20, 60, 1);
    cw_decoded d = cw_decode(s.data(), s.size(), (int)c.rate, 1000, (double)c.lpm);
    EXPECT_EQ(trimmed(d.text), message) << "read at " << d.speed << " lpm";
    ASSERT_EQ(d.confidence.size(), d.text.size());
    ASSERT_EQ(d.at.size(), d.text.size());
    // The speed read is the keyer's true one: its unit is inima + 1 samples.
    double unit = (double)(int)(c.rate * 6.0 / c.lpm) + 1;
    EXPECT_NEAR(d.unit, unit, unit * 0.01);
}

std::vector<speed_case> every_speed() {
    std::vector<speed_case> out;
    for (long rate : {11025L, 44100L})
        for (long lpm : tx_speed_steps()) out.push_back({rate, lpm});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Keyer, EveryTxSpeed, testing::ValuesIn(every_speed()),
                         [](const auto& i) {
                             return std::to_string(i.param.rate) + "Hz_" +
                                    std::to_string(i.param.lpm) + "lpm";
                         });

// The seed may be off by up to half the speed either way; the speed read is the signal's.
struct seed_case {
    const char* what;
    long rate, lpm;
    double seed;
};

class SeedOff : public testing::TestWithParam<seed_case> {};

TEST_P(SeedOff, MeasuresTheUnitFromTheSignal) {
    const seed_case& c = GetParam();
    const std::string message = "CQ DE OK1DEF";
    auto s = with_noise(keyed(message, c.rate, c.lpm, 1500, 0.05), c.rate, 15, 60, 2);
    cw_decoded d = cw_decode(s.data(), s.size(), (int)c.rate, 1500, c.seed);
    EXPECT_EQ(trimmed(d.text), message);
    double unit = (double)(int)(c.rate * 6.0 / c.lpm) + 1;
    EXPECT_NEAR(d.speed, 6.0 * c.rate / unit, 0.01 * c.lpm);
}

INSTANTIATE_TEST_SUITE_P(Decode, SeedOff,
                         testing::Values(seed_case{"seed 30 % slow", 11025, 2000, 1400},
                                         seed_case{"seed 40 % fast", 11025, 2000, 2800},
                                         seed_case{"seed 45 % fast at 16000 lpm", 44100, 16000, 23200},
                                         seed_case{"seed 30 % slow at 8000 Hz", 8000, 6000, 4200}),
                         [](const auto& i) { return case_name(i.param.what); });

// A ping rises sharply, often within a letter, and then decays: the cut letter's last marks
// stand alone before the first whole letter, as strong as it, and must not be read into it.
TEST(Decode, ReadsTheFirstWholeLetterApartFromOneCutByTheRise) {
    const long rate = 11025, lpm = 1000;
    const double margin = 0.05;
    struct {
        const char* keyed;   // the H is cut by the rise before its last dot
        const char* heard;   // the letters after the rise
    } cases[] = {{"HT TEST", "T TEST"}, {"H5E TT", "5E TT"}};
    for (auto& c : cases) {
        std::vector<double> s = keyed(c.keyed, rate, lpm, 1000, margin);
        size_t unit = (size_t)(rate * 6 / lpm) + 1, rise = (size_t)(margin * rate) + 6 * unit;
        for (size_t i = 0; i < s.size(); i++)
            s[i] *= i < rise ? 0.0 : std::exp(-(double)(i - rise) / rate / 0.1);
        auto samples = with_noise(s, rate, 30, 100, 3);
        std::string text = trimmed(cw_decode(samples.data(), samples.size(), (int)rate, 1000, lpm).text);
        // The lone dot may be read as an E of its own, or left out.
        EXPECT_TRUE(text == c.heard || text == std::string("E") + c.heard) << c.keyed << " read as " << text;
    }
}

TEST(Decode, ReadsNothingFromNoiseAlone) {
    for (long rate : {11025L, 44100L})
        for (double lpm : {1000.0, 6000.0, 16000.0}) {
            std::vector<double> silence((size_t)rate, 0.0);
            for (unsigned seed = 1; seed <= 8; seed++) {
                auto s = with_noise(silence, rate, 10, 60, seed);
                EXPECT_EQ(cw_decode(s.data(), s.size(), (int)rate, 1000, lpm).text, "")
                    << rate << " Hz, " << lpm << " lpm, seed " << seed;
            }
        }
}

TEST(Decode, RefusesEmptyOrNonsenseInput) {
    unsigned char s[64];
    std::memset(s, 128, sizeof s);
    EXPECT_EQ(cw_decode(nullptr, 100, 11025, 1000, 1000).text, "");
    EXPECT_EQ(cw_decode(s, 0, 11025, 1000, 1000).text, "");
    EXPECT_EQ(cw_decode(s, sizeof s, 0, 1000, 1000).text, "");
    EXPECT_EQ(cw_decode(s, sizeof s, 11025, 1000, 0).text, "");
    EXPECT_EQ(cw_decode(s, sizeof s, 11025, 1000, 1000).text, "") << "silence too short for a grid";
}

}  // namespace
