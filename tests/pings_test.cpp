#include "screen/pings.h"

#include <gtest/gtest.h>

#include "audio/buffers.h"
#include "core/config.h"
#include "core/keycodes.h"
#include "dsp/finder.h"
#include "platform/capture_sim.h"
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

TEST_F(Pings, TheEndOfARecordingCountsItsPingsOnTheHelpLine) {
    PINGFINDER = 1;
    std::vector<ping> pings = fill_from_band("rate=300/h,snr=10..25,seed=6");
    pings_watch(true);
    EXPECT_EQ(count(0, 472, 639, 479, COL_WHITE), 0);  // nothing while it runs
    pings_watch(false);
    EXPECT_TRUE(text_at(4, 472, std::to_string(pings.size()) + " pings found, n for the next", COL_WHITE));
    // The decoder line's help text, only with PingFinder=1.
    point(400, 215);
    loop_pass();
    EXPECT_TRUE(text_at(4, 472, "Pick pointer to just before the next ping <N> or the one before <B>", COL_LIGHTGREY));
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
