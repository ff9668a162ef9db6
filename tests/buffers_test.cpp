/*
 * Checks how the global sample buffers follow DSP_SPEED and PERIOD. Each test sets the rate first,
 * lets alociraj_buffere size the buffers from it, then moves the working length or the active
 * buffer and looks at the shared globals. That state outlives a test, so the buffers are freed at
 * the end.
 */
#include <gtest/gtest.h>

#include "audio/buffers.h"
#include "core/config.h"

namespace {

struct length_case {
    long rate;
    uint32_t main_alloc, short_len, main_65;
};

// The lengths are 155, 15 and 65 seconds, rounded up to a multiple of 1024: 15 * 4000 = 60000
// becomes 59 * 1024 = 60416.
const length_case LENGTHS[] = {
    {4000, 620544, 60416, 260096},
    {8000, 1240064, 120832, 520192},
    {11025, 1709056, 165888, 716800},
    {44100, 6836224, 661504, 2867200},
};

void PrintTo(const length_case& c, std::ostream* os) { *os << c.rate << " Hz"; }

class BuffersAtRate : public testing::TestWithParam<length_case> {
protected:
    void TearDown() override { free_buffere(); }
};

TEST_P(BuffersAtRate, LengthsAndSilence) {
    const length_case& c = GetParam();
    DSP_SPEED = c.rate;
    PERIOD = 1;
    rx_active = 5;  // whatever was active before start-up
    ASSERT_TRUE(alociraj_buffere());
    EXPECT_EQ(main_alloc, c.main_alloc);
    EXPECT_EQ(buf[0].duzina, c.short_len);
    EXPECT_EQ(rx_active, MAIN_BUF);
    EXPECT_EQ(main_lenght, c.main_alloc);
    ocisti_buffere();
    change_mainlenght();
    EXPECT_EQ(main_lenght, c.main_65);
    // Every sample of every buffer is silence, the main buffer beyond its working length too.
    for (int k = 0; k < 9; k++) {
        // The main buffer's duzina is now only the 65-second length, so its whole allocation is
        // taken from main_alloc.
        uint32_t n = k == MAIN_BUF ? main_alloc : buf[k].duzina;
        for (uint32_t i = 0; i < n; i++)
            if (buf[k].handler[i] != SILENCE) FAIL() << "buffer " << k << " sample " << i;
    }
    PERIOD = 2;
    change_mainlenght();
    EXPECT_EQ(main_lenght, c.main_alloc);
}

INSTANTIATE_TEST_SUITE_P(Rates, BuffersAtRate, testing::ValuesIn(LENGTHS),
                         [](const auto& info) { return std::to_string(info.param.rate) + "Hz"; });

TEST(Buffers, PeriodChangeLeavesAnActiveShortBufferAlone) {
    DSP_SPEED = 11025;
    PERIOD = 2;
    ASSERT_TRUE(alociraj_buffere());
    set_active_buffer(3);
    PERIOD = 1;
    change_mainlenght();
    // main_lenght is the active buffer's length, here buffer 3's; the main buffer's own duzina
    // still follows PERIOD.
    EXPECT_EQ(main_lenght, 165888u);
    EXPECT_EQ(buf[MAIN_BUF].duzina, 716800u);
    free_buffere();
}

TEST(Buffers, ActiveBufferKeepsItsPick) {
    DSP_SPEED = 8000;
    ASSERT_TRUE(alociraj_buffere());
    range_start = 1234;
    range_end = 1300;
    set_active_buffer(2);
    EXPECT_EQ(range_start, 0u);
    EXPECT_EQ(main_buffer, buf[2].handler);
    range_start = 77;
    set_active_buffer(MAIN_BUF);
    EXPECT_EQ(range_start, 1234u);
    EXPECT_EQ(range_end, 1300u);
    // Switching away stored the pick in the buffer left behind.
    EXPECT_EQ(buf[2].block1, 77u);
    free_buffere();
}

}  // namespace
