#include "dsp/finder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/capture_sim.h"

namespace {

struct band_buffer {
    std::vector<uint8_t> samples;
    std::vector<sim_truth> truth;
};

band_buffer band(const std::string& settings, unsigned rate, double seconds) {
    sim_settings s;
    EXPECT_EQ(sim_parse(settings, s), "");
    sim_band b;
    sim_band_start(b, s, rate);
    band_buffer out;
    out.samples.resize((size_t)(seconds * rate));
    sim_band_render(b, out.samples.data(), out.samples.size(), &out.truth);
    return out;
}

bool overlaps(const ping& p, const sim_truth& t, unsigned rate) {
    double from = (double)t.sample - 0.02 * rate, to = (double)t.sample + (t.width + 0.05) * rate;
    return p.start < to && p.start + p.width > from;
}

// Every ping the truth has at +6 dB or more and 40 ms or longer is found where it is, with
// its tone and peak; nothing is found where the truth has no ping.
TEST(Finder, FindsThePingsTheTruthHasAndNothingElse) {
    struct {
        const char* settings;
        unsigned rate;
    } cases[] = {
        {"rate=300/h,snr=6..25,lpm=1000..4000,seed=1", 11025},
        {"rate=300/h,snr=6..12,lpm=6000,text=groups,seed=2", 11025},
        {"rate=300/h,snr=10..30,lpm=16000,text=groups,seed=3", 44100},
        {"rate=600/h,snr=-5..25,lpm=1000..16000,text=groups,seed=4", 22050},
    };
    for (auto& c : cases) {
        band_buffer b = band(c.settings, c.rate, 155);
        std::vector<ping> found = find_pings(b.samples.data(), b.samples.size(), c.rate);
        size_t wanted = 0;
        for (const sim_truth& t : b.truth) {
            if (t.snr < 6 || t.width < 0.04 || t.sample + (t.width + 0.05) * c.rate > b.samples.size()) continue;
            wanted++;
            const ping* hit = nullptr;
            for (const ping& p : found)
                if (overlaps(p, t, c.rate)) {
                    hit = &p;
                    break;
                }
            ASSERT_TRUE(hit) << c.settings << ": no ping found at " << t.time << " s";
            EXPECT_NEAR((double)hit->start / c.rate, t.time, 0.010) << c.settings << " at " << t.time;
            EXPECT_NEAR(hit->tone_hz, t.tone, 5) << c.settings << " at " << t.time;
            // read as mean power over 12 ms and a keying share of 52 %: a few dB either way
            EXPECT_NEAR(hit->peak_db, t.snr, 4) << c.settings << " at " << t.time;
            if (t.snr >= 12) {
                EXPECT_NEAR((double)hit->width / c.rate, t.width, 0.25 * t.width) << c.settings << " at " << t.time;
            }
        }
        EXPECT_GE(wanted, 5u) << c.settings;
        for (const ping& p : found) {
            bool known = false;
            for (const sim_truth& t : b.truth) known = known || overlaps(p, t, c.rate);
            EXPECT_TRUE(known) << c.settings << ": a ping at " << (double)p.start / c.rate << " s that is not there";
        }
        for (size_t i = 1; i < found.size(); i++) EXPECT_GE(found[i].start, found[i - 1].start + found[i - 1].width);
    }
}

TEST(Finder, NoiseSilenceAndShortBuffersHoldNoPing) {
    for (unsigned rate : {11025u, 44100u}) {
        sim_noise noise;
        sim_noise_init(noise, rate, 4.0);
        std::mt19937 rng(9);
        std::vector<uint8_t> s(155 * rate);
        for (uint8_t& v : s) v = (uint8_t)std::clamp(std::lround(128 + sim_noise_sample(noise, rng)), 0L, 255L);
        EXPECT_EQ(find_pings(s.data(), s.size(), rate).size(), 0u) << rate;
        // A recording stopped after 20.3 s: digital silence after the noise, most of the
        // floor's blocks around the stop silent.
        std::fill(s.begin() + 203 * rate / 10, s.end(), 128);
        EXPECT_EQ(find_pings(s.data(), s.size(), rate).size(), 0u) << rate << ", stopped after 20.3 s";
        std::fill(s.begin(), s.end(), 128);
        EXPECT_EQ(find_pings(s.data(), s.size(), rate).size(), 0u) << rate;
    }
    uint8_t few[10] = {128, 200, 50, 128, 128, 128, 128, 128, 128, 128};
    EXPECT_TRUE(find_pings(few, sizeof few, 11025).empty());
    EXPECT_TRUE(find_pings(few, 0, 11025).empty());
    EXPECT_TRUE(find_pings(few, sizeof few, 0).empty());
}

// A steady tone from the first sample, and one that runs past the last: each is one ping,
// cut at the buffer's edge.
TEST(Finder, PingsAtTheBuffersEdgesEndThere) {
    const unsigned rate = 11025;
    sim_noise noise;
    sim_noise_init(noise, rate, 4.0);
    std::mt19937 rng(5);
    std::vector<uint8_t> s(20 * rate);
    for (size_t i = 0; i < s.size(); i++) {
        double v = 128 + sim_noise_sample(noise, rng);
        if (i < rate / 5 || i >= s.size() - rate / 4) v += 20 * std::sin(2 * M_PI * 1000.0 * i / rate);
        s[i] = (uint8_t)std::clamp(std::lround(v), 0L, 255L);
    }
    std::vector<ping> found = find_pings(s.data(), s.size(), rate);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_LT(found[0].start, rate / 100);
    EXPECT_NEAR((double)found[0].width / rate, 0.2, 0.02);
    EXPECT_NEAR((double)found[1].start / rate, 20 - 0.25, 0.01);
    EXPECT_LE(found[1].start + found[1].width, s.size());
    EXPECT_GE(found[1].start + found[1].width, s.size() - rate / 50);
    EXPECT_NEAR(found[0].tone_hz, 1000, 2);
    // A steady tone is key-down all the time: its peak reads the keying share higher than it is.
    EXPECT_NEAR(found[0].peak_db, 10 * std::log10(20.0 * 20 / 2 / 4 / 0.52), 1.5);
}

// A keyed tone whose power decays from `peak` (over the noise in 2500 Hz) by 1/e in `decay`
// seconds from 1 s on: one ping, from 1 s to where the power falls under the noise, whether
// the keying is slow (its spaces are dips in the ping) or fast.
TEST(Finder, APingEndsWhereItsDecayFallsUnderTheNoise) {
    const unsigned rate = 11025;
    struct {
        double peak_db, decay, lpm;
    } cases[] = {{8, 0.06, 8000}, {12, 0.03, 16000}, {20, 0.02, 4000}, {15, 0.15, 1000}, {25, 0.1, 2000}};
    for (auto& c : cases) {
        sim_noise noise;
        sim_noise_init(noise, rate, SIM_NOISE_2500);
        std::mt19937 rng(3);
        sim_keying keying = sim_key_text("OK1DEF N0CALL 26 26 OK1DEF N0CALL 26 26 ", c.lpm);
        double peak = std::pow(10.0, c.peak_db / 10), width = c.decay * std::log(peak);
        std::vector<uint8_t> s(4 * rate);
        for (size_t i = 0; i < s.size(); i++) {
            double t = (double)i / rate - 1, v = 128 + sim_noise_sample(noise, rng);
            if (t >= 0 && sim_key_down(keying, t))
                v += std::sqrt(2 * peak * std::exp(-t / c.decay) * SIM_NOISE_2500) * std::sin(2 * M_PI * 950 * t);
            s[i] = (uint8_t)std::clamp(std::lround(v), 0L, 255L);
        }
        std::vector<ping> found = find_pings(s.data(), s.size(), rate);
        ASSERT_EQ(found.size(), 1u) << c.peak_db << " dB, " << c.lpm << " lpm";
        EXPECT_NEAR((double)found[0].start / rate, 1, 0.01) << c.peak_db << " dB, " << c.lpm << " lpm";
        EXPECT_NEAR((double)found[0].width / rate, width, 0.2 * width) << c.peak_db << " dB, " << c.lpm << " lpm";
    }
}

}  // namespace
