/*
 * Tests the simulated band from its settings text to its sound. A text is parsed into settings, a
 * band is started from them at a sample rate, and rendering yields 8-bit samples around 128
 * together with a list of the pings put into them. The tests then measure or decode the samples
 * and compare the result with that list. One test also reads the band through the capture source,
 * whose samples and truth file must match a direct rendering with the same seed.
 */
#include "platform/capture_sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "dsp/spectrum.h"
#include "platform/capture_source.h"
#include "platform/settings.h"
#include "tests/support.h"

namespace {

// A parse failure is recorded with its text but does not stop the test, since gtest's fatal ASSERT
// macros cannot be used in a function that returns a value.
sim_settings parsed(const std::string& text) {
    sim_settings s;
    EXPECT_EQ(sim_parse(text, s), "") << text;
    return s;
}

// Renders the whole time in a single call; truth may be null when only the samples matter.
std::vector<uint8_t> render(sim_band& b, double seconds, std::vector<sim_truth>* truth) {
    std::vector<uint8_t> s((size_t)(seconds * b.rate));
    sim_band_render(b, s.data(), s.size(), truth);
    return s;
}

TEST(SimSettings, EverySettingIsReadAndAMalformedOneIsNamedWithItsForm) {
    sim_settings s = parsed("");
    EXPECT_EQ(s.text, SIM_QSO);
    EXPECT_FALSE(s.seeded);
    s = parsed("rate=300/h,snr=-5..25,lpm=6000,text=groups,seed=7");
    EXPECT_EQ(s.pings_per_hour, 300);
    EXPECT_EQ(s.snr_lo, -5);
    EXPECT_EQ(s.snr_hi, 25);
    // A single value sets both ends of a range.
    EXPECT_EQ(s.lpm_lo, 6000);
    EXPECT_EQ(s.lpm_hi, 6000);
    EXPECT_EQ(s.text, SIM_GROUPS);
    EXPECT_TRUE(s.seeded);
    EXPECT_EQ(s.seed, 7u);
    s = parsed("seed=4294967295,lpm=1000..16000,rate=12,snr=3");
    // The largest 32-bit seed is accepted; one more, 4294967296, is among the refused texts below.
    EXPECT_EQ(s.seed, 4294967295u);
    EXPECT_EQ(s.pings_per_hour, 12);
    EXPECT_EQ(s.snr_lo, s.snr_hi);
    EXPECT_FALSE(s.partner);
    s = parsed("partner,rate=600/h");
    EXPECT_TRUE(s.partner);
    EXPECT_EQ(s.partner_call, "");
    EXPECT_EQ(parsed("partner=ok1def/p").partner_call, "OK1DEF/P");
    struct {
        const char* text;
        const char* starts;
    } bad[] = {
        {"rate=fast", "rate takes pings per hour"},  {"rate=0/h", "rate takes"},
        {"snr=25..-5", "snr takes peak SNR in dB"},  {"snr=-5..", "snr takes"},
        {"lpm=500", "lpm takes letters per minute"}, {"lpm=6000x", "lpm takes"},
        {"text=poems", "text takes qso"},            {"seed=-1", "seed takes a whole number"},
        {"seed=1.5", "seed takes"},                  {"seed=4294967296", "seed takes"},
        {"seed", "seed takes"},                      {"rate=300/h,,seed=1", "\"\" is not a setting of the band"},
        {"colour=red", "\"colour\" is not a setting of the band: it takes rate=, snr=, lpm=, text=, seed= and partner"},
        {"partner=OK-1", "partner takes nothing or a call sign"}, {"partner=OKDEF", "partner takes"},
        {"partner=OK1DEFGHI", "partner takes"},
    };
    for (auto& c : bad) {
        std::string why = sim_parse(c.text, s);
        // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
        // the message is left open.
        EXPECT_EQ(why.rfind(c.starts, 0), 0u) << c.text << ": " << why;
    }
    // At start-up the whole variable is named, with the setting and its form.
    setenv("KESTRA_CAPTURE", "sim:rate=300/h,snr=high", 1);
    EXPECT_EQ(settings_problem(), "KESTRA_CAPTURE=\"sim:rate=300/h,snr=high\" cannot be read: snr takes peak SNR "
                                  "in dB from -30 to 40, one value or a range, as snr=-5..25.");
    setenv("KESTRA_CAPTURE", "sim:rate=300/h,seed=7", 1);
    EXPECT_EQ(settings_problem(), "");
    unsetenv("KESTRA_CAPTURE");
}

TEST(SimBand, ASeededBandRepeatsAndTheCaptureSourceWritesItsTruthFile) {
    enter_fresh_dir("");
    const std::string settings = "rate=600/h,snr=0..20,seed=3";
    sim_band b;
    sim_band_start(b, parsed(settings), 11025);
    std::vector<sim_truth> truth;
    std::vector<uint8_t> direct = render(b, 60, &truth);
    ASSERT_GE(truth.size(), 3u);

    std::string why;
    ASSERT_TRUE(sim_capture_open(11025, settings, "", "truth.txt", why)) << why;
    std::vector<uint8_t> captured(direct.size());
    // 60 s at 11025 Hz is 661500 samples, read as 661 blocks of 1000 and one of 500, which min
    // keeps inside the vector. Equality with the single rendering shows that the size of the reads
    // does not change the band.
    for (size_t at = 0; at < captured.size(); at += 1000)
        sim_capture_read(captured.data() + at, std::min<size_t>(1000, captured.size() - at));
    EXPECT_EQ(captured, direct);
    // The capture is still open here, so the truth lines must already have reached the file.
    std::ifstream file("truth.txt");
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, SIM_TRUTH_HEADER);
    for (const sim_truth& t : truth) {
        std::getline(file, line);
        EXPECT_EQ(line, sim_truth_line(t));
    }
    // One line for each ping and nothing after them.
    EXPECT_FALSE(std::getline(file, line)) << line;

    // Another seed, from the setting or from KESTRA_SIM_SEED, is another band; the setting wins.
    sim_band other;
    sim_band_start(other, parsed("rate=600/h,snr=0..20,seed=4"), 11025);
    EXPECT_NE(render(other, 60, nullptr), direct);
    // The settings hold no seed this time, so the separate seed argument 3 must give the same band
    // as seed=3 did.
    ASSERT_TRUE(sim_capture_open(11025, "rate=600/h,snr=0..20", "3", "", why));
    sim_capture_read(captured.data(), captured.size());
    EXPECT_EQ(captured, direct);
    EXPECT_FALSE(sim_capture_open(11025, "rate=slow", "", "", why));
    EXPECT_EQ(why.rfind("rate takes", 0), 0u) << why;
}

// Noise power in 2500 Hz around 1000 Hz, from the averaged spectrum of n samples.
double noise_2500(const std::vector<uint8_t>& s, size_t n, unsigned rate) {
    // At 11025 Hz a bin is 10.77 Hz wide, so the sum below runs over bins 70 to 115, about 500 Hz,
    // and is scaled by 5 to 2500 Hz. Only whole frames count, and n must hold at least one or the
    // average divides by zero.
    const size_t frame = 1024;
    std::vector<double> p, sum(frame / 2 + 1, 0.0);
    size_t frames = 0;
    for (size_t at = 0; at + frame <= n; at += frame, frames++) {
        power_spectrum(s.data() + at, frame, p);
        for (size_t k = 0; k < p.size(); k++) sum[k] += p[k];
    }
    double hz = (double)rate / frame, total = 0;
    for (size_t k = (size_t)std::lround(750 / hz); k < (size_t)std::lround(1250 / hz); k++) total += sum[k] / frames;
    return total * 2500 / 500;
}

TEST(SimBand, NoiseAndPingPowerFollowTheSnrIn2500Hz) {
    for (unsigned rate : {11025u, 44100u}) {
        sim_band b;
        sim_band_start(b, parsed("rate=200/h,snr=20,lpm=1000,seed=11"), rate);
        std::vector<sim_truth> truth;
        std::vector<uint8_t> s = render(b, 300, &truth);
        ASSERT_GE(truth.size(), 5u) << rate;
        // Noise alone is measured up to 10 ms before the first ping, so that none of its power
        // leaks in.
        size_t quiet = (size_t)(truth[0].sample - 0.01 * rate);
        EXPECT_NEAR(noise_2500(s, quiet, rate), 4.0, 0.4) << rate;
        // The loudest sample of a ping at +20 dB: amplitude sqrt(2 * 100 * 4), and the noise.
        std::vector<double> ratio;
        for (const sim_truth& t : truth) {
            EXPECT_NEAR(t.snr, 20, 0.1);
            int loudest = 0;
            for (size_t i = t.sample; i < t.sample + (size_t)(t.width * rate) && i < s.size(); i++)
                loudest = std::max(loudest, std::abs(s[i] - 128));
            ratio.push_back(loudest / std::sqrt(2 * 100 * 4.0));
        }
        std::sort(ratio.begin(), ratio.end());
        // The median is used so that a single odd ping, such as one cut off by the end of the
        // rendering, does not decide. It lies a little above 1 because noise adds to the loudest
        // sample.
        EXPECT_NEAR(ratio[ratio.size() / 2], 1.05, 0.12) << rate;
    }
}

TEST(SimBand, PingsArriveAtTheirRateMostlyShortWithAFewLongOnesOnTonesNearTheStations) {
    sim_band b;
    // The low rate keeps an hour of sound down to 14.4 million samples.
    sim_band_start(b, parsed("rate=300/h,snr=6..25,seed=5"), 4000);
    std::vector<sim_truth> truth;
    render(b, 3600, &truth);
    EXPECT_GT(truth.size(), 250u);  // 300 expected, standard deviation 17
    EXPECT_LT(truth.size(), 350u);
    size_t short_ones = 0, long_ones = 0;
    for (const sim_truth& t : truth) {
        EXPECT_GE(t.width, 0.015) << t.time;
        short_ones += t.width < 0.2;
        long_ones += t.width > 1.5;
        EXPECT_NEAR(t.tone, b.base_tone, 40.01);
        EXPECT_GE(t.lpm, 1000);
        EXPECT_LE(t.lpm, 4000);
    }
    // Integer arithmetic: with 300 pings, more than 180 must be short and fewer than 37 long.
    EXPECT_GT(short_ones, truth.size() * 6 / 10);
    EXPECT_GT(long_ones, 5u);
    EXPECT_LT(long_ones, truth.size() / 8);
}

// A plain decoder for strong pings: the tone's amplitude over half a unit, a mark from 12
// (+12.6 dB) until it falls under 6, runs rounded to units, read only where the ping is
// louder than +20 dB (amplitude 28) so that no mark is lost. Letters cut at the edges of
// that stretch are left out.
std::string decode(const std::vector<uint8_t>& s, const sim_truth& t, unsigned rate) {
    // Samples in one Morse unit: at 2000 letters per minute a unit is 3 ms, or 66.15 samples at
    // 22050 Hz, which makes the window w 33 samples.
    double unit = 6.0 / t.lpm * rate;
    size_t w = (size_t)(unit / 2), from = t.sample, to = std::min(s.size(), (size_t)(t.sample + t.width * rate));
    std::vector<double> amplitudes;
    for (size_t i = from; i + w < to; i++) {
        double re = 0, im = 0;
        for (size_t j = i; j < i + w; j++) {
            re += (s[j] - 128) * std::cos(2 * M_PI * t.tone * j / rate);
            im += (s[j] - 128) * std::sin(2 * M_PI * t.tone * j / rate);
        }
        // Correlating with cosine and sine finds the tone whatever its phase; the factor 2 / w
        // turns the sum into the sine's amplitude.
        amplitudes.push_back(2 * std::hypot(re, im) / w);
    }
    // These start crossed over, so a ping with no loud sample leaves the range empty and decodes
    // to an empty string.
    size_t loud_from = amplitudes.size(), loud_to = 0;
    for (size_t i = 0; i < amplitudes.size(); i++)
        if (amplitudes[i] > 28) loud_from = std::min(loud_from, i), loud_to = i + 1;
    std::vector<bool> mark;
    // An amplitude of 9 continues a mark but does not begin one, which keeps noise near a
    // threshold from splitting a dash.
    for (size_t i = loud_from; i < loud_to; i++) mark.push_back(amplitudes[i] > (!mark.empty() && mark.back() ? 6 : 12));
    std::string out, code;
    bool clean = false;  // the letter being read began after a gap between letters, not at the edge
    for (size_t i = 0; i < mark.size();) {
        size_t j = i;
        while (j < mark.size() && mark[j] == mark[i]) j++;
        // A run of 190 samples at 66.15 per unit is 2.87, rounded to 3. Dots and the gaps inside a
        // letter last 1 unit, dashes and the gaps between letters 3, so 2 divides them.
        long units = std::lround((j - i) / unit);
        bool edge = i == 0 || j == mark.size();
        if (mark[i]) {
            code += units >= 2 ? '-' : '.';
        } else if (units >= 2 || edge) {
            // The first letter is dropped because clean is still false when it ends. The last one
            // is dropped because the stretch ends on a mark, so no gap follows to add it.
            if (clean && !edge && !code.empty()) {
                char letter = '?';
                for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
                    if (code == sim_morse(c)) letter = c;
                out += letter;
            }
            code.clear();
            clean = !edge;
            // A gap between words lasts 7 units and one between letters 3, so 5 divides them; no
            // space is put first or doubled.
            if (units >= 5 && !out.empty() && out.back() != ' ') out += ' ';
        }
        i = j;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

TEST(SimBand, TheTruthsTextIsWhatTheBandKeyed) {
    for (const char* text : {"text=qso", "text=groups"}) {
        sim_band b;
        sim_band_start(b, parsed(std::string("rate=400/h,snr=40,lpm=2000,seed=2,") + text), 22050);
        std::vector<sim_truth> truth;
        std::vector<uint8_t> s = render(b, 600, &truth);
        size_t checked = 0;
        for (const sim_truth& t : truth) {
            std::string heard = decode(s, t, 22050);
            // One or two letters could be found in almost any text by chance.
            if (heard.size() < 3) continue;
            checked++;
            EXPECT_NE(t.text.find(heard), std::string::npos) << text << " at " << t.time << ": heard \"" << heard
                                                             << "\", truth \"" << t.text << "\"";
            if (t.text.size() >= 16) {
                // Without this, a decoder that caught only three letters of a long text would
                // still pass.
                EXPECT_GE(heard.size(), t.text.size() / 4) << t.time << ": " << t.text;
            }
        }
        // Guards against a run in which nearly every ping was skipped above and nothing was
        // compared.
        EXPECT_GE(checked, 10u) << text;
    }
}

}  // namespace
