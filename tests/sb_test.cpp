/*
 * Checks the sound card driver by the port accesses it makes and the samples it stores. A test
 * gets a fresh simulated machine, starts a recording, feeds samples to the card, and compares the
 * bus trace and the main buffer with expected values. The driver's state is global, so the base
 * address must be found before a recording starts, and the tear-down has to end a running
 * recording before the next test. Taking the trace empties it, so where a test begins and takes it
 * decides which accesses are judged.
 */
#include <gtest/gtest.h>

#include "audio/record.h"
#include "audio/sb.h"
#include "core/config.h"
#include "platform/bus.h"
#include "tests/fixtures/machine.h"

namespace {

// Bytes written to one port, in order.
std::vector<uint8_t> writes_to(const std::vector<port_event>& t, uint16_t port) {
    // Reads are left out, so status polling on the same port does not get in among the commands.
    std::vector<uint8_t> v;
    for (const port_event& e : t)
        if (e.write && e.port == port) v.push_back(e.value);
    return v;
}

// The values stay below 251, so they cannot be mistaken for the 0xFF filler. The period does not
// divide the block sizes either: 1024 % 251 = 20, so a lost or repeated block shifts the pattern
// and shows.
std::vector<uint8_t> ramp(size_t count, int from = 0) {
    std::vector<uint8_t> v(count);
    for (size_t i = 0; i < count; i++) v[i] = (uint8_t)((from + i) % 251);
    return v;
}

// Recordings in this fixture are shorter than the 20000 bytes of main, which leaves filler behind
// the last sample to reveal a write too far.
struct Driver : ::testing::Test {
    std::vector<uint8_t> main;
    void SetUp() override {
        machine_fresh("A220 I7 D1");
        PLAYBUF = 1024;
        main.assign(20000, 0xFF);
    }
    void TearDown() override {
        // Must come first: the driver may still be writing into main, which is freed after the
        // tear-down.
        if (sb_dma_active) sb_abort();
        finish_recording();  // takes the flag of a recording that ended by itself
        bus_trace_take();
        unsetenv("KESTRA_CARD");  // later tests find the default card fitted again
        sbcard_configure();
    }
    // Starts a recording of `length` samples into `main`, at 8000 Hz.
    void start(uint32_t length) {
        // The base address has to be known before the card can be programmed, so a failed probe
        // stops the helper here.
        ASSERT_EQ(sb_init(), 0x220u);
        SoundRec(8000, main.data(), length);
    }
    // sb_curdata moves forward as samples are copied, so its distance from the start is the number
    // stored.
    uint32_t stored() const { return (uint32_t)(sb_curdata - main.data()); }
};

// The constants fit 256 - 1000000 / rate. In normal mode the quotient is cut, in high-speed mode
// it is rounded up: 37000 gives 27.03, so 27 and 229, while 37001 gives 28 and 228. These two
// rates also fix where the mode changes.
TEST_F(Driver, TimeConstantsInBothModes) {
    struct rate_case {
        uint32_t rate;
        uint8_t tc;
        int highspeed;
    };
    const rate_case cases[] = {{8000, 131, 0},  {11025, 166, 0}, {22050, 211, 0},
                               {44100, 233, 1}, {37000, 229, 0}, {37001, 228, 1}};
    ASSERT_EQ(sb_init(), 0x220u);
    for (const rate_case& c : cases) {
        bus_trace_start();
        sb_set_sample_rate(c.rate);
        EXPECT_EQ(writes_to(bus_trace_take(), 0x22C), (std::vector<uint8_t>{0x40, c.tc})) << c.rate;
        EXPECT_EQ(HIGHSPEED, c.highspeed) << c.rate;
    }
}

TEST_F(Driver, BlasterGivesIrqAndChannelWhileTheProbeFindsTheBase) {
    struct blaster_case {
        const char* what;
        const char* card;
        const char* blaster;
        uint32_t base, irq, dma;
    };
    const blaster_case cases[] = {
        {"A240 I5 D1, card at 220", "A220 I5 D1", "A240 I5 D1", 0x220, 5, 1},
        {"no I or D", "A250 I7 D1", "A240 T4", 0x250, 7, 1},
        {"lower case, tab", "A210 I10 D3", "i10\td3", 0x210, 10, 3},
        {"no card", "none", "A220 I7 D1", 0, 7, 1},
        {"16-bit channel", "A220 I5 D1", "A220 I5 D5", 0, 5, 5},
        {"IRQ above 15", "A220 I5 D1", "A220 I16 D1", 0, 16, 1},
    };
    for (const blaster_case& c : cases) {
        machine_fresh(c.card, c.blaster);
        bus_trace_start();
        EXPECT_EQ(sb_init(), c.base) << c.what;
        EXPECT_EQ(sb_ioaddr, c.base) << c.what;
        EXPECT_EQ(sb_irq, c.irq) << c.what;
        EXPECT_EQ(sb_dmachan, c.dma) << c.what;
        std::vector<port_event> t = bus_trace_take();
        if (c.base) {
            // A probe resets the card by writing 1 and then 0 to base + 6. The exact comparison
            // means that a base is tried once.
            EXPECT_EQ(writes_to(t, c.base + 6), (std::vector<uint8_t>{1, 0})) << c.what;
            EXPECT_EQ(writes_to(t, 0x216), (std::vector<uint8_t>{1, 0})) << c.what;  // 0x210 is always tried first
        }
    }
    // An 8-bit DMA transfer cannot cross a 64 KB page, so both buffers start on a page boundary.
    // Moving up to the boundary costs less than 0x10000 bytes, which together with two pages fits
    // in 0x30000.
    EXPECT_EQ(sb_buf[0] & 0xFFFF, 0u);
    EXPECT_EQ(sb_buf[1], sb_buf[0] + 0x10000);
    EXPECT_GE(sb_buf[0], (uint32_t)dos_segment * 16);
    EXPECT_LE(sb_buf[1] + 0x10000, (uint32_t)dos_segment * 16 + 0x30000);
}

TEST_F(Driver, BlocksFollowTheLengthRuleAndEveryStartProgramsDmaBeforeTheDsp) {
    struct block_case {
        uint32_t length, playbuf;
        std::vector<uint32_t> blocks;
    };
    // 10000 = 9 * 1024 + 784.
    std::vector<uint32_t> ten_thousand(9, 1024);
    ten_thousand.push_back(784);
    const block_case cases[] = {
        {700, 1024, {700}}, {1024, 1024, {1024}}, {2 * 256 + 1, 256, {256, 256, 1}}, {10000, 1024, ten_thousand}};
    for (const block_case& c : cases) {
        PLAYBUF = (int)c.playbuf;
        main.assign(20000, 0xFF);
        bus_trace_start();
        start(c.length);
        // More input than the recording takes: the surplus shows that nothing is stored after the
        // end. The pieces of 100 do not match the block sizes, so a block can end in the middle of
        // one.
        std::vector<uint8_t> input = ramp(c.length + 3000);
        for (size_t at = 0; sb_dma_active && at < input.size(); at += 100)
            feed(std::vector<uint8_t>(input.begin() + (long)at, input.begin() + (long)at + 100));
        std::vector<port_event> t = bus_trace_take();
        // Every block: mask, flip-flop, mode 0x45, page, address, count, unmask; then 0x24.
        std::vector<uint8_t> dsp = writes_to(t, 0x22C), count = writes_to(t, 0x03);
        std::vector<uint32_t> blocks;
        // The first two bytes are the sample rate command and its constant. After them come groups
        // of three: 0x24, then the length minus one, low byte first. For 700 samples that is 699,
        // sent as 0xBB and 0x02.
        for (size_t i = 2; i + 2 < dsp.size(); i += 3) {
            EXPECT_EQ(dsp[i], 0x24);
            blocks.push_back((dsp[i + 1] | dsp[i + 2] << 8) + 1u);
        }
        EXPECT_EQ(blocks, c.blocks) << c.length;
        // Guards the indexing below: the DMA count of a block is two bytes, also the length minus
        // one.
        ASSERT_EQ(count.size(), 2 * c.blocks.size());
        for (size_t b = 0; b < c.blocks.size(); b++)
            EXPECT_EQ((count[2 * b] | count[2 * b + 1] << 8) + 1u, c.blocks[b]) << c.length << " block " << b;
        std::vector<uint8_t> pages = writes_to(t, 0x83), modes = writes_to(t, 0x0B);
        EXPECT_EQ(modes, std::vector<uint8_t>(c.blocks.size(), 0x45));
        // Blocks alternate between the two buffers, so one can be copied while the other fills.
        for (size_t b = 0; b < pages.size(); b++) EXPECT_EQ(pages[b], (sb_buf[b % 2] >> 16) & 0xFF);
        EXPECT_EQ(sb_dma_active.load(), 0);
        EXPECT_EQ(sb_curlength.load(), 0u);
        EXPECT_EQ(stored(), c.length);
        EXPECT_TRUE(std::equal(main.begin(), main.begin() + c.length, input.begin())) << c.length;
        EXPECT_EQ(main[c.length], 0xFF);
        // The handler: acknowledge at base+E, the next block, the copy, then the EOI.
        EXPECT_EQ(writes_to(t, 0x20).size(), c.blocks.size());
        finish_recording();
    }
}

// The DMA count starts at 1023 and falls with each sample, so 1023 minus the count is what has
// arrived: a count of 723 means 300. After the last sample it has run through 0 to 0xFFFF, and in
// 16 bits 1023 - 0xFFFF is 1024, a full block.
TEST_F(Driver, AbortStoresWhatArrivedOfTheRunningBlock) {
    struct abort_case {
        const char* what;
        size_t fed;
        bool hold_interrupt;  // the block end has not been handled yet
        uint16_t count_read;
        uint32_t stored;
    };
    const abort_case cases[] = {
        {"a block just completed, interrupt not handled", 1024, true, 0xFFFF, 1024},
        {"right after a block was started", 1024, false, 1023, 1024},
        {"in the middle of a block", 1024 + 300, false, 1023 - 300, 1324},
    };
    for (const abort_case& c : cases) {
        main.assign(20000, 0xFF);
        start(8000);
        std::vector<uint8_t> input = ramp(c.fed);
        // Before the feed, so that the end of the block stays pending until sb_abort runs.
        if (c.hold_interrupt) irq_off();
        feed(input);
        bus_trace_start();
        sb_abort();
        std::vector<port_event> t = bus_trace_take();
        std::vector<uint8_t> counts;
        for (const port_event& e : t)
            if (!e.write && e.port == 0x03) counts.push_back(e.value);
        // The count is read once, as two bytes; the test cannot go on to index them otherwise.
        ASSERT_EQ(counts.size(), 2u) << c.what;
        EXPECT_EQ(counts[0] | counts[1] << 8, c.count_read) << c.what;
        // 0xD0 halts 8-bit DMA and is the one DSP command expected in normal mode.
        EXPECT_EQ(writes_to(t, 0x22C), (std::vector<uint8_t>{0xD0})) << c.what;
        EXPECT_EQ(stored(), c.stored) << c.what;
        EXPECT_TRUE(std::equal(main.begin(), main.begin() + c.stored, input.begin())) << c.what;
        EXPECT_EQ(main[c.stored], 0xFF) << c.what;
        EXPECT_EQ(sb_dma_active.load(), 0);
        EXPECT_EQ(sb_curlength.load(), 0u);
        // Holds also for the case that entered with interrupts off.
        EXPECT_TRUE(irq_enabled());
        feed(ramp(2048));  // a late block end finds no handler
        EXPECT_EQ(main[c.stored], 0xFF) << c.what;
    }
}

// A DSP in high-speed mode takes no commands until it is reset, so the stop is the 1, 0 reset
// pulse and no 0xD0 may be sent.
TEST_F(Driver, HighSpeedAbortResetsTheDsp) {
    ASSERT_EQ(sb_init(), 0x220u);
    SoundRec(44100, main.data(), 8000);
    bus_trace_start();
    sb_abort();
    std::vector<port_event> t = bus_trace_take();
    EXPECT_EQ(writes_to(t, 0x226), (std::vector<uint8_t>{1, 0}));
    EXPECT_TRUE(writes_to(t, 0x22C).empty());
}

TEST_F(Driver, IrqAboveSevenIsServedThroughTheSlaveController) {
    machine_fresh("A220 I10 D1", "A220 I10 D1");
    bus_trace_start();
    start(3000);
    std::vector<port_event> t = bus_trace_take();
    std::vector<uint8_t> slave = writes_to(t, 0xA1), master = writes_to(t, 0x21);
    ASSERT_FALSE(slave.empty());
    EXPECT_EQ(slave[0] & 0x04, 0);   // IRQ 10 open
    EXPECT_EQ(master[0] & 0x04, 0);  // and the cascade
    feed(ramp(1024));
    // The accesses of the start were taken above, so this trace holds those of one block end.
    t = bus_trace_take();
    EXPECT_EQ(stored(), 1024u);
    EXPECT_EQ(writes_to(t, 0x20), (std::vector<uint8_t>{0x20}));
    EXPECT_EQ(writes_to(t, 0xA0), (std::vector<uint8_t>{0x20}));
    feed(ramp(1024));
    EXPECT_EQ(stored(), 2048u);  // both controllers were released
}

TEST_F(Driver, ACardThatStaysBusyIsGivenUpAfterABoundedWait) {
    ASSERT_EQ(sb_init(), 0x220u);
    // After sb_init, so the driver still has the base address and really tries to talk to the
    // card.
    machine_fresh("none");  // the card is gone: its write status reads busy
    bus_trace_start();
    SoundRec(8000, main.data(), 3000);
    std::vector<port_event> t = bus_trace_take();
    size_t polls = 0;
    for (const port_event& e : t) polls += !e.write && e.port == 0x22C;
    // Each of the five bytes waits its own 65536 polls, 327680 in all, and is then dropped rather
    // than written to a busy card.
    EXPECT_EQ(polls, 5u * 65536u);  // 0x40, the constant, 0x24 and two length bytes
    EXPECT_TRUE(writes_to(t, 0x22C).empty());
    sb_abort();
    sb_cleanup_ints();  // twice is harmless
}

}  // namespace
