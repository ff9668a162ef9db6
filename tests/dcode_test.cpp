// Dcode and the FFT view with Decoder=1: the ping at the pick read onto the "Decoded:" line,
// every ping of a recording read into pings.log, the spectrum with its strongest tone, and
// without the key all of it inert.
#include "audio/dcode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/keycodes.h"
#include "screen/fft.h"
#include "tests/keyed.h"
#include "tests/screen_support.h"

namespace {

const std::string MESSAGE = "OK1DEF YU7QXZ 26";

class Dcode : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        DECODER = 1;
        status_reset();
        cwspeed = 10;  // 2973 lpm shown: the keyer's 2000 lpm is within half of it
        // Band noise all through the main buffer, 20 dB under the pings put in.
        std::vector<double> quiet(buf[MAIN_BUF].duzina, 0.0);
        auto noise = with_noise(quiet, DSP_SPEED, 20, 40, 99);
        std::copy(noise.begin(), noise.end(), buf[MAIN_BUF].handler);
    }
    void TearDown() override {
        wait_read();
        DECODER = 0;
        cwspeed = -4;
        ScreenTest::TearDown();
    }
    // The keyer's message at 2000 lpm and `hz`, with noise 20 dB under it, into the main
    // buffer at sample `at` (0.1 s of noise before it).
    static void put_ping(uint32_t at, long hz, unsigned seed) {
        auto s = with_noise(keyed(MESSAGE, DSP_SPEED, 2000, hz, 0.1), DSP_SPEED, 20, 40, seed);
        std::copy(s.begin(), s.end(), buf[MAIN_BUF].handler + at);
    }
    // Ticks until the reading is taken in (the worker has at most 20 s).
    static void wait_read() {
        for (int i = 0; i < 2000 && (ws_now() & WS_DECODING); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            kuca(1);
        }
    }
};

TEST_F(Dcode, ReadsThePingAtThePickOntoTheDecodedLine) {
    put_ping(40000, 1000, 1);
    range_start = range_end = buf[MAIN_BUF].block1 = buf[MAIN_BUF].block2 = 40000;
    press(KC_D);
    EXPECT_TRUE(ws_now() & WS_DECODING) << "reading while the loop runs on";
    wait_read();
    ASSERT_EQ(dcode_read.size(), 1u);
    EXPECT_EQ(dcode_read[0].d.text, MESSAGE);
    std::string line = dcode_line(dcode_read[0].where);
    EXPECT_NE(line.find("ms  " + MESSAGE), std::string::npos) << line;
    EXPECT_TRUE(text_at(226, 212, line, COL_WHITE)) << line;
    EXPECT_FALSE(ws_now() & WS_DECODING);
}

TEST_F(Dcode, WithoutAPickReadsEveryPingAndGoTooStartsIt) {
    put_ping(20000, 900, 2);
    put_ping(500000, 1300, 3);
    click(134, 180);  // GO
    wait_read();
    ASSERT_EQ(dcode_read.size(), 2u);
    for (const dcode_ping& r : dcode_read) EXPECT_EQ(r.d.text, MESSAGE);
    // In buffer order, each where its keying begins (0.1 s after the noise put before it).
    EXPECT_NEAR((double)dcode_read[0].where.start, 20000 + 0.1 * DSP_SPEED, 0.02 * DSP_SPEED);
    EXPECT_NEAR((double)dcode_read[1].where.start, 500000 + 0.1 * DSP_SPEED, 0.02 * DSP_SPEED);
}

TEST_F(Dcode, EveryRecordingIsReadIntoWholeLinesOfPingsLog) {
    AUTORECORD = 1;
    put_ping(20000, 1000, 4);
    put_ping(300000, 1100, 5);
    dcode_watch(true);
    dcode_watch(false);  // the recording ends
    EXPECT_TRUE(ws_now() & WS_DECODING);
    wait_read();
    std::ifstream log(PINGS_LOG);
    std::vector<std::string> lines;
    for (std::string l; std::getline(log, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& l : lines) {
        EXPECT_NE(l.find(" UTC "), std::string::npos) << l;
        EXPECT_EQ(l.substr(l.size() - MESSAGE.size()), MESSAGE) << l;
    }
}

TEST(DcodeLog, LineHoldsPeriodStartWidthPeakToneSpeedAndText) {
    dcode_ping r;
    r.where = {136125, 3528, 7.4, 1012.26};
    r.d.text = "OK1DEF";
    r.d.speed = 5811.7;
    EXPECT_EQ(pings_log_line(1798208400, r, 11025),
              "2026-12-25 14:20:00 UTC    12.347 s   320 ms   +7 dB 1012.3 Hz   5812 lpm  OK1DEF\n");
}

// A steady tone: the keyer's phase stands still between elements, which moves the
// spectrum's peak of its output by a few Hz.
TEST_F(Dcode, FftMarksTheStrongestToneAndAgainBringsTheWaveformBack) {
    for (uint32_t i = 60000; i < 80000; i++)
        buf[MAIN_BUF].handler[i] = (unsigned char)std::lround(128 + 40 * std::sin(2 * M_PI * 1000 * i / DSP_SPEED));
    range_start = range_end = buf[MAIN_BUF].block1 = buf[MAIN_BUF].block2 = 60000;
    press(KC_F);
    EXPECT_TRUE(ws_now() & WS_FFT);
    EXPECT_NEAR(fft_tone, 1000, 10);
    int x = WAVE_X1 + (int)(fft_tone / (DSP_SPEED / 2.0) * (WAVE_X2 - WAVE_X1 + 1));
    EXPECT_EQ(px(x, 60), COL_GREEN);
    EXPECT_TRUE(text_at(154, 202, "Tone:", COL_WHITE));
    press(KC_F);
    loop_pass();
    EXPECT_FALSE(ws_now() & WS_FFT);
    EXPECT_EQ(px(400, WAVE_CENTRE), COL_WHITE) << "the waveform's centre line";
    EXPECT_TRUE(text_at(154, 202, "Pos:", COL_WHITE));
}

TEST_F(Dcode, EscEndsTheFftView) {
    press(KC_F);
    ASSERT_TRUE(ws_now() & WS_FFT);
    press(KC_ESC);
    loop_pass();
    EXPECT_FALSE(ws_now() & WS_FFT);
    EXPECT_TRUE(text_at(154, 202, "Pos:", COL_WHITE));
}

// Without the key the Parts' screen: d, f, GO and the speed control do nothing.
TEST_F(Dcode, WithoutTheKeyNothingActs) {
    DECODER = 0;
    status_reset();
    put_ping(40000, 1000, 7);
    ispis_wavea();
    press(KC_D);
    press(KC_F);
    click(134, 180);
    click(10, 180);
    click(110, 180);
    EXPECT_EQ(ws_now(), WS_NO_FFT | WS_NO_DECODE);
    EXPECT_EQ(cwspeed, 10);
    EXPECT_TRUE(dcode_read.empty());
    EXPECT_EQ(count(WAVE_X1, WAVE_Y1, WAVE_X2, WAVE_Y2, COL_GREEN), 0) << "no spectrum's mark";
    EXPECT_EQ(count(226, 211, 638, 219, COL_WHITE), 0) << "the Decoded: line stays empty";
}

}  // namespace
