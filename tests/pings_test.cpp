#include "screen/pings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/buffers.h"
#include "audio/dcode.h"
#include "core/config.h"
#include "core/keycodes.h"
#include "core/status.h"
#include "dsp/finder.h"
#include "platform/capture_sim.h"
#include "screen/fft.h"
#include "tests/keyed.h"
#include "screen/wave.h"
#include "tests/screen_support.h"

namespace {

class Pings : public ScreenTest {
protected:
    // The main buffer filled from a seeded band; the pings the finder sees in it.
    std::vector<ping> fill_from_band(const char* settings) {
        sim_settings s;
        EXPECT_EQ(sim_parse(settings, s), "");
        sim_band b;
        sim_band_start(b, s, (unsigned)DSP_SPEED);
        sim_band_render(b, main_buffer, main_lenght, nullptr);
        return find_pings(main_buffer, main_lenght, (unsigned)DSP_SPEED);
    }
    static uint32_t pick_before(const ping& p) { return (uint32_t)(p.start - DSP_SPEED / 20); }
    // Ticks until the worker's reading is taken in (at most 20 s).
    static void tick_until_read() {
        for (int i = 0; i < 2000 && (ws_now() & WS_DECODING); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            kuca(1);
        }
    }
    // Ticks until the worker's count stands on the help line (at most 20 s).
    void tick_until_counted() {
        for (int i = 0; i < 2000 && count(0, 472, 639, 479, COL_WHITE) == 0; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            kuca(1);
        }
    }
    void expect_shown(const std::vector<ping>& pings, int k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(range_start, pick_before(pings[k]));
        EXPECT_EQ(buf[MAIN_BUF].block1, range_start);
        EXPECT_EQ(count(marker_column(range_start), 116, marker_column(range_start), 189, COL_GREEN), 74);
        EXPECT_TRUE(text_at(226, 212, ping_readout(pings[k], k, (int)pings.size()), COL_WHITE));
        EXPECT_TRUE(text_at(154, 212, "Decoded:", COL_WHITE));
    }
};

TEST_F(Pings, NAndBMoveThePickFromPingToPingWrappingAndTheDecodedLineReportsIt) {
    PINGFINDER = 1;
    std::vector<ping> pings = fill_from_band("rate=300/h,snr=10..25,seed=6");
    ASSERT_GE(pings.size(), 3u);
    ispis_wavea();
    const int n = (int)pings.size();
    for (int k = 0; k < n; k++) {
        press(KC_N);
        expect_shown(pings, k);
    }
    press(KC_N);  // past the last: the first again
    expect_shown(pings, 0);
    press(KC_B);  // before the first: the last
    expect_shown(pings, n - 1);
    press(KC_B);
    expect_shown(pings, n - 2);
    // From a pick set by hand between two pings, n and b take the ones beside it.
    range_start = buf[MAIN_BUF].block1 = (uint32_t)(pings[1].start + pings[2].start) / 2;
    press(KC_N);
    expect_shown(pings, 2);
    range_start = buf[MAIN_BUF].block1 = (uint32_t)(pings[1].start + pings[2].start) / 2;
    press(KC_B);
    expect_shown(pings, 1);
    EXPECT_EQ(ping_readout(ping{123456, 3528, 7.4, 1012.4}, 2, 11), "11.20 s  320 ms  +7 dB  1012 Hz  (3 of 11)");
}

TEST_F(Pings, ABufferWithoutPingsSaysSoAndAShortOneHasItsOwn) {
    PINGFINDER = 1;
    ispis_wavea();
    press(KC_N);
    EXPECT_TRUE(text_at(226, 212, "no ping found in this buffer", COL_WHITE));
    EXPECT_EQ(buf[MAIN_BUF].block1, 0u);
    // A short buffer with one tone burst of 0.3 s at 5 s: its ping, not the main buffer's.
    set_active_buffer(3);
    for (uint32_t i = 0; i < main_lenght; i++)
        main_buffer[i] = (uint8_t)(128 + (i >= 5 * DSP_SPEED && i < 5.3 * DSP_SPEED ? 30 * std::sin(i * 0.5) : 0));
    press(KC_B);
    EXPECT_EQ(pings_shown.size(), 1u);
    EXPECT_NEAR((double)range_start / DSP_SPEED, 5 - 0.05, 0.01);
    EXPECT_EQ(buf[3].block1, range_start);
}

// The recording's end: the count comes from the worker, on a later tick.
TEST_F(Pings, TheEndOfARecordingCountsItsPingsOnTheHelpLine) {
    PINGFINDER = 1;
    std::vector<ping> pings = fill_from_band("rate=300/h,snr=10..25,seed=6");
    dcode_watch(true);
    kuca(1);
    EXPECT_EQ(count(0, 472, 639, 479, COL_WHITE), 0);  // nothing while it runs
    dcode_watch(false);
    tick_until_counted();
    EXPECT_TRUE(text_at(4, 472, std::to_string(pings.size()) + " pings found, n for the next", COL_WHITE));
}

// Decoder=1 reads the finder's pings, so it brings n, b and their help text with it.
TEST_F(Pings, PingFinderOrDecoderSwitchesTheKeysOn) {
    const struct {
        long finder, decoder;
        bool on;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
    std::vector<ping> pings = fill_from_band("rate=300/h,snr=10..25,seed=6");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "PingFinder=" << c.finder << " Decoder=" << c.decoder);
        PINGFINDER = c.finder;
        DECODER = c.decoder;
        range_start = buf[MAIN_BUF].block1 = 0;
        clear_to_color(screen, COL_BG);
        press(KC_N);
        EXPECT_EQ(range_start != 0, c.on);
        point(400, 215);  // the decoder line
        loop_pass();
        EXPECT_EQ(text_at(4, 472, "Pick pointer to just before the next ping <N> or the one before <B>", COL_LIGHTGREY),
                  c.on);
        point(320, 250);
        loop_pass();
    }
    DECODER = 0;
}

// With Decoder=1, n and b show each ping's text once it has been read, by the reading at
// a recording's end or by Dcode over the whole buffer; Dcode at one ping keeps the others'.
TEST_F(Pings, WithTheDecoderNAndBShowEachPingsText) {
    const std::string message = "OK1DEF YU7QXZ 26";
    DECODER = 1;
    AUTORECORD = 1;
    status_reset();
    cwspeed = 10;  // 2973 lpm: the keyer's 2000 lpm is within half of it
    std::vector<double> quiet(main_lenght, 0.0);
    auto noise = with_noise(quiet, DSP_SPEED, 20, 40, 99);
    std::copy(noise.begin(), noise.end(), main_buffer);
    for (uint32_t at : {20000u, 500000u}) {
        auto s = with_noise(keyed(message, DSP_SPEED, 2000, 1000, 0.1), DSP_SPEED, 20, 40, at);
        std::copy(s.begin(), s.end(), main_buffer + at);
    }
    ispis_wavea();
    dcode_watch(true);
    dcode_watch(false);
    tick_until_read();
    press(KC_F);  // the spectrum in the panel: n brings the waveform back for its pick
    ASSERT_TRUE(fft_shown);
    const std::string first = "  (1 of 2)", second = "  (2 of 2)";
    for (const std::string& which : {first, second, first}) {
        press(KC_N);
        EXPECT_FALSE(fft_shown);
        ASSERT_EQ(pings_shown.size(), 2u);
        std::string line = dcode_line(pings_shown[ping_current], which);
        EXPECT_EQ(line.substr(line.size() - which.size() - message.size()), message + which);
        EXPECT_TRUE(text_at(226, 212, line, COL_WHITE)) << line;
    }
    // Dcode at the second ping's pick reads it again, and the first keeps its text.
    press(KC_N);
    press(KC_D);
    tick_until_read();
    EXPECT_TRUE(text_at(226, 212, dcode_line(pings_shown[1]), COL_WHITE));
    press(KC_B);
    ASSERT_EQ(ping_current, 0);
    EXPECT_TRUE(text_at(226, 212, dcode_line(pings_shown[0], first), COL_WHITE));
    // A text too long for the line is cut before the count, which stays whole.
    dcode_read[0].d.text = std::string(60, 'E');
    std::string cut = dcode_line(dcode_read[0].where, "  (3 of 11)");
    EXPECT_EQ(cut.size(), 51u);
    EXPECT_EQ(cut.substr(cut.size() - 14), "EEE  (3 of 11)");
}

TEST_F(Pings, WithoutPingFinderNothingChanges) {
    PINGFINDER = 0;
    fill_from_band("rate=300/h,snr=10..25,seed=6");
    ispis_wavea();
    point(400, 215);
    loop_pass();
    std::string before = snapshot();
    press(KC_N);
    press(KC_B);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(range_start, 0u);
}

}  // namespace
