// The Morse keyer and tone generator: element timing, the six-bit table, the loop over
// the message, the tune, the sine table's length and the leading silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/loop.h"
#include "tests/support.h"
#include "transmit/tx.h"

namespace {

const int LINE = 80;

// The Morse table as data, written apart from the keyer's own: the characters that key a
// code, in dots and dashes. Index 29 ("]") keys an empty pattern; every other index is
// a word gap of three units.
struct morse_code { char c; const char* code; };
const morse_code CODES[] = {
    {'A', ".-"}, {'B', "-..."}, {'C', "-.-."}, {'D', "-.."}, {'E', "."}, {'F', "..-."}, {'G', "--."},
    {'H', "...."}, {'I', ".."}, {'J', ".---"}, {'K', "-.-"}, {'L', ".-.."}, {'M', "--"}, {'N', "-."},
    {'O', "---"}, {'P', ".--."}, {'Q', "--.-"}, {'R', ".-."}, {'S', "..."}, {'T', "-"}, {'U', "..-"},
    {'V', "...-"}, {'W', ".--"}, {'X', "-..-"}, {'Y', "-.--"}, {'Z', "--.."},
    {'0', "-----"}, {'1', ".----"}, {'2', "..---"}, {'3', "...--"}, {'4', "....-"}, {'5', "....."},
    {'6', "-...."}, {'7', "--..."}, {'8', "---.."}, {'9', "----."},
    {'+', ".-.-."}, {',', "--..--"}, {'-', "-...-"}, {'.', "-.-.-"}, {'/', "-..-."}, {'?', "..--.."},
};
const int EMPTY_INDEX = 29;

// A code as the keyer's pattern: a dot one unit of tone, a dash three, one unit between
// elements, three after the last.
std::string pattern(const char* code) {
    std::string p;
    for (const char* e = code; *e; e++) p += std::string(p.empty() ? "" : " ") + (*e == '-' ? "111" : "1");
    return p + "   ";
}

// The pattern of any character code by its low six bits.
std::string expected_pattern(unsigned char ch) {
    int index = ch & 63;
    if (index == EMPTY_INDEX) return "";
    for (const morse_code& m : CODES)
        if ((m.c & 63) == index) return pattern(m.code);
    return "   ";
}

// A keyer pointed at a message line, as transmit control leaves it before the first fill.
class Keyer : public testing::Test {
protected:
    unsigned char table[TX_SINUS_SIZE];
    char text[640];
    unsigned char* saved_sinus = nullptr;  // what other fixtures set up, given back after
    char* saved_text = nullptr;

    void SetUp() override {
        saved_sinus = tx_sinus;
        saved_text = txtext;
        tx_sinus = table;
        txtext = text;
        std::memset(text, ' ', sizeof text);
        DSP_SPEED = 11025;
        TXSPEED = 1000;
        TXTONE = 1000;
        FPU = 1;
        PLAYBUF = 1024;
    }
    void TearDown() override {
        tx_sinus = saved_sinus;
        txtext = saved_text;
        TX = 0;
    }
    // Line 0 holds `message`; TX keys its first `len` characters.
    void start(const std::string& message, int len, int tx = 1) {
        std::memcpy(text + (tx - 1) * LINE, message.data(), message.size());
        reset_run_state();
        TX = tx;
        TXlen = len;
        set_tx();
        set_sine();
    }
    // One keyer step: true when it sounded (the tone generator moved on).
    static bool step() {
        int32_t c = sinecnt;
        int b = sinebrojac;
        transmite();
        return sinecnt != c || sinebrojac != b;
    }
    // The first n runs of tone (+) and silence (-), in samples.
    static std::vector<int> runs(size_t n) {
        std::vector<int> out;
        bool on = step();
        int length = 1;
        while (out.size() < n) {
            bool s = step();
            if (s == on) {
                length++;
                continue;
            }
            out.push_back(on ? length : -length);
            on = s;
            length = 1;
        }
        return out;
    }
    // Expected runs in units of inima + 1 samples.
    static std::vector<int> units(std::vector<int> u) {
        for (int& v : u) v *= inima + 1;
        return u;
    }
};

struct timing_case {
    const char* what;
    long rate, lpm;
    int inima;
};

class ElementTiming : public Keyer, public testing::WithParamInterface<timing_case> {};

TEST_P(ElementTiming, LastsInimaPlusOneSamples) {
    const timing_case& c = GetParam();
    DSP_SPEED = c.rate;
    TXSPEED = c.lpm;
    start("E", 1);
    EXPECT_EQ(inima, c.inima);
    EXPECT_EQ(TXin, 0);
    EXPECT_EQ(runs(3), (std::vector<int>{c.inima + 1, -3 * (c.inima + 1), c.inima + 1}));
}

INSTANTIATE_TEST_SUITE_P(Keyer, ElementTiming,
                         testing::Values(timing_case{"11025 Hz, 1000 lpm", 11025, 1000, 66},
                                         timing_case{"11025 Hz, 2000 lpm", 11025, 2000, 33},
                                         timing_case{"44100 Hz, 16500 lpm", 44100, 16500, 16},
                                         timing_case{"8000 Hz, 50 lpm", 8000, 50, 960}),
                         [](const auto& i) { return case_name(i.param.what); });

struct pattern_case {
    const char* what;
    std::string message;
    int len;
    std::vector<int> units;  // the first runs: + tone, - silence
};

class Patterns : public Keyer, public testing::WithParamInterface<pattern_case> {};

TEST_P(Patterns, KeyTheTableEntryOfTheLowSixBits) {
    const pattern_case& c = GetParam();
    start(c.message, c.len);
    EXPECT_EQ(runs(c.units.size()), units(c.units));
}

INSTANTIATE_TEST_SUITE_P(
    Keyer, Patterns,
    testing::Values(
        pattern_case{"E then its gap and E again", "E", 1, {1, -3, 1, -3}},
        pattern_case{"A", "A", 1, {1, -1, 3, -3, 1}},
        pattern_case{"a blank makes a six unit word gap", "E E", 3, {1, -6, 1, -3, 1, -6}},
        pattern_case{"equals is a word gap too", "E=E", 3, {1, -6, 1, -3, 1, -6}},
        pattern_case{"lower case k keys the plus sign", "k", 1, {1, -1, 3, -1, 1, -1, 3, -1, 1, -3, 1}},
        pattern_case{"a line feed keys J", "\n", 1, {1, -1, 3, -1, 3, -1, 3, -3, 1}},
        pattern_case{"the bracket is one element of silence", "]E", 2, {-1, 1, -4, 1}},
        pattern_case{"the repeat adds no gap", "TE", 2, {3, -3, 1, -3, 3, -3, 1}},
        pattern_case{"the hyphen is five elements", "-", 1, {3, -1, 1, -1, 1, -1, 1, -1, 3, -3, 3}},
        // No end marker: the 40 characters the panel shows, then the first again.
        pattern_case{"a line without a marker keys 40 characters", "E", 0, {1, -3 - 39 * 3, 1}}),
    [](const auto& i) { return case_name(i.param.what); });

TEST(MorseTable, EveryCharacterCodeKeysTheEntryOfItsLowSixBits) {
    for (int ch = 0; ch < 256; ch++)
        EXPECT_EQ(dobavi_sign((unsigned char)ch), expected_pattern((unsigned char)ch)) << "code " << ch;
}

TEST_F(Keyer, OnlyTheFirstTxlenCharactersAreKeyed) {
    start("ET<ZZZ", 2);
    EXPECT_EQ(runs(6), units({1, -3, 3, -3, 1, -3}));  // E again, not "<" or Z
}

TEST_F(Keyer, TuneIgnoresTheTextAndItsLength) {
    start("]]]]", 0, TX_TUNE);
    for (int i = 0; i < 20000; i++) ASSERT_TRUE(step()) << "sample " << i;
    EXPECT_EQ(TXpos, 0);
}

TEST_F(Keyer, ToneElementsContinueTheSineWhereTheLastStopped) {
    start("EE", 2);
    std::vector<unsigned char> tone;
    for (int i = 0; i < 8 * (inima + 1); i++) {
        unsigned char s = transmite();
        if (i % (4 * (inima + 1)) <= inima) tone.push_back(s);
        else ASSERT_EQ(s, 128) << "sample " << i;
    }
    DSP_SPEED = 11025;
    set_sine();
    for (size_t k = 0; k < tone.size(); k++) ASSERT_EQ(tone[k], sinus()) << "tone sample " << k;
}

TEST_F(Keyer, TableAndComputedModesKeyAlike) {
    FPU = 1;
    start("CQ DE VARGO", 11);
    std::vector<int> computed = runs(60);
    FPU = 0;
    start("CQ DE VARGO", 11);
    EXPECT_EQ(runs(60), computed);
}

struct table_case {
    const char* what;
    long rate, tone;
    int length;
};

class SineTable : public Keyer, public testing::WithParamInterface<table_case> {};

TEST_P(SineTable, EndsAtTheFirstSampleInTheFirstDegreeOfACycle) {
    const table_case& c = GetParam();
    DSP_SPEED = c.rate;
    TXTONE = c.tone;
    set_sine();
    EXPECT_EQ(SINELENGHT, c.length);
    EXPECT_EQ(sinebrojac, 0);
    EXPECT_EQ(sinecnt, c.length);  // not reset: the computed mode continues from here
}

INSTANTIATE_TEST_SUITE_P(Keyer, SineTable,
                         testing::Values(table_case{"1000 Hz at 11025 Hz", 11025, 1000, 430},
                                         table_case{"1000 Hz at 44100 Hz", 44100, 1000, 397},
                                         table_case{"8500 Hz at 44100 Hz", 44100, 8500, 358},
                                         table_case{"1500 Hz at 22050 Hz has no end", 22050, 1500, 5000},
                                         table_case{"1000 Hz at 8000 Hz has no end", 8000, 1000, 5000}),
                         [](const auto& i) { return case_name(i.param.what); });

TEST_F(Keyer, TableIsReadFromEntryOneAndWrapsToEntryZero) {
    FPU = 0;
    set_sine();
    EXPECT_EQ(sine(), table[1]);
    sinebrojac = SINELENGHT - 1;
    EXPECT_EQ(sine(), table[0]);
    for (int i = 0; i < SINELENGHT; i++) {
        ASSERT_GE(table[i], 1);
        ASSERT_LE(table[i], 255);
    }
}

struct pause_case {
    const char* what;
    int32_t pauza;
    int silent;  // leading samples before the first tone
};

class LeadingSilence : public Keyer, public testing::WithParamInterface<pause_case> {};

TEST_P(LeadingSilence, RunsAcrossBuffersAndKeyingStartsWhereItEnds) {
    const pause_case& c = GetParam();
    PLAYBUF = 256;
    start("E", 0);  // one E in the 40 characters: 121 units
    pauza = c.pauza;
    std::vector<unsigned char> out(4 * 256);
    int32_t before = sinecnt;
    for (int b = 0; b < 4; b++) puni_tx_signal(&out[256 * b]);
    for (int i = 0; i < c.silent; i++) ASSERT_EQ(out[i], 128) << "sample " << i;
    EXPECT_EQ(sinecnt - before, inima + 1) << "exactly one E sounded";
    // The E starts right after the silence: its first sample is the tone's first.
    set_sine();
    EXPECT_EQ(out[c.silent], sinus());
    EXPECT_EQ(pauza, c.pauza > 0 ? 0 : c.pauza);
}

INSTANTIATE_TEST_SUITE_P(Keyer, LeadingSilence,
                         testing::Values(pause_case{"none", 0, 0}, pause_case{"negative", -500, 0},
                                         pause_case{"within the first buffer", 100, 100},
                                         pause_case{"across a buffer edge", 300, 300},
                                         pause_case{"ending on a buffer edge", 512, 512}),
                         [](const auto& i) { return case_name(i.param.what); });

// Ten minutes of keying at 44100 Hz: every run of tone or silence lasts exactly its
// units of 45 samples (6000 lpm: trunc(44100 * 6 / 6000) + 1), so the element edges
// never drift from the arithmetic.
TEST_F(Keyer, TenMinutesOfKeyingDoNotDrift) {
    DSP_SPEED = 44100;
    TXSPEED = 6000;
    FPU = 0;
    const int ELEMENT = 45;
    const std::string message = "CQ VARGO K";
    start(message, (int)message.size());
    // The message's runs in units, from the test's own table; it starts with tone, so the
    // last gap does not run into the first character.
    std::vector<int> cycle;
    for (char ch : message)
        for (char e : expected_pattern((unsigned char)ch)) {
            int u = e == '1' ? 1 : -1;
            if (!cycle.empty() && (cycle.back() > 0) == (u > 0))
                cycle.back() += u;
            else
                cycle.push_back(u);
        }
    ASSERT_GT(cycle.front(), 0);
    const long total = 10L * 60 * 44100;
    long samples = 0, runs_seen = 0, worst = 0;
    while (samples < total) {
        int want = cycle[runs_seen % cycle.size()] * ELEMENT;
        bool on = want > 0;
        long n = 0;
        while (n < std::labs(want) && step() == on) n++;
        samples += n;
        worst = std::max(worst, std::labs(std::labs(want) - n));
        if (worst) break;
        runs_seen++;
    }
    EXPECT_EQ(worst, 0) << "run " << runs_seen << " after " << samples << " samples";
    EXPECT_GT(runs_seen, 1000);
}

}  // namespace
