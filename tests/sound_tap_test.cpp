#include "platform/sound_tap.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/pttline.h"
#include "tests/support.h"

namespace {

const double FAR = 1e18;

class SoundTap : public testing::Test {
  protected:
    int stream_a = 0, stream_b = 0;  // their addresses stand for two streams
    void SetUp() override {
        tap_listen(true);
        tap_stream_close(&stream_a, 0);
        tap_stream_close(&stream_b, 0);
        tap_take(FAR);
    }
    void TearDown() override { tap_listen(false); }
    void fill(const void* s, uint8_t value, size_t count) {
        std::vector<uint8_t> b(count, value);
        tap_stream_fill(s, b.data(), b.size());
    }
};

TEST_F(SoundTap, SamplesLeaveAtTheStreamsRateFromItsOpeningOn) {
    tap_stream_open(&stream_a, 1000, 255, 255, 100.0);
    fill(&stream_a, 255, 500);
    fill(&stream_a, 128, 500);
    fill(&stream_a, 0, 500);
    std::vector<tap_chunk> first = tap_take(100.4);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_DOUBLE_EQ(first[0].t, 100.0);
    EXPECT_EQ(first[0].rate, 1000u);
    EXPECT_NEAR(first[0].right[0], 127 / 128.0, 1e-6);
    EXPECT_TRUE(tap_take(100.49).empty());
    std::vector<tap_chunk> rest = tap_take(101.0);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_DOUBLE_EQ(rest[0].t, 100.5);
    EXPECT_DOUBLE_EQ(rest[1].t, 101.0);
    EXPECT_FLOAT_EQ(rest[0].right[10], 0);
    EXPECT_FLOAT_EQ(rest[1].right[10], -1);
}

TEST_F(SoundTap, OnlyTheRightChannelAtItsVolumeIsHeard) {
    tap_stream_open(&stream_a, 1000, 255, 0, 10.0);  // playback: the left channel only
    tap_stream_open(&stream_b, 1000, 127, 255, 10.0);
    fill(&stream_a, 255, 100);
    fill(&stream_b, 0, 100);
    std::vector<tap_chunk> got = tap_take(FAR);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].right[0], -127 / 255.0, 1e-6);
    tap_listen(false);
    tap_stream_open(&stream_a, 1000, 255, 255, 20.0);
    fill(&stream_a, 255, 100);
    EXPECT_TRUE(tap_take(FAR).empty());
}

TEST_F(SoundTap, WhatAStoppedStreamHadQueuedNeverLeaves) {
    tap_stream_open(&stream_a, 1000, 255, 255, 100.0);
    for (int i = 0; i < 4; i++) fill(&stream_a, 200, 500);  // 100.0 .. 102.0, filled ahead
    tap_stream_close(&stream_a, 100.7);
    // The same address may come back as a new stream: what the old one left stays.
    tap_stream_open(&stream_a, 1000, 255, 255, 105.0);
    fill(&stream_a, 200, 500);
    std::vector<tap_chunk> got = tap_take(FAR);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].right.size(), 500u);
    EXPECT_DOUBLE_EQ(got[1].t, 100.5);
    EXPECT_EQ(got[1].right.size(), 200u);
    EXPECT_DOUBLE_EQ(got[2].t, 105.0);
    EXPECT_EQ(got[2].right.size(), 500u);
}

// With a PTT line the transmitter is on the air only while the line is keyed; the time
// line goes on while it is released.
TEST_F(SoundTap, AReleasedPttLineKeepsTheToneOffTheAir) {
    enter_fresh_dir("");
    setenv("KESTRA_COM1", "log:ptt.log", 1);
    ASSERT_EQ(pttline_open(0), nullptr);
    tap_stream_open(&stream_a, 1000, 255, 255, 100.0);
    fill(&stream_a, 255, 500);
    pttline_set(0, 3);
    fill(&stream_a, 255, 500);
    pttline_close_all();
    unsetenv("KESTRA_COM1");
    fill(&stream_a, 255, 500);  // no line open any more: VOX
    std::vector<tap_chunk> got = tap_take(FAR);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_DOUBLE_EQ(got[0].t, 100.5);
    EXPECT_DOUBLE_EQ(got[1].t, 101.0);
}

}  // namespace
