/*
 * Drives the emulated sound card through I/O ports and checks what reaches low memory and the
 * interrupt controller. A capture test resets the DSP, programs DMA channel 1, sends a command
 * with its length, pushes samples in with feed and reads the buffer at 0x20000 back. The DMA
 * channel is programmed before the command so that it is ready when sampling starts. The fixture
 * keeps interrupts off and zeroes the buffer, so a byte no transfer reached reads 0 and a request
 * stays visible until the card's status port is read.
 */
#include <gtest/gtest.h>

#include "platform/bus.h"
#include "tests/fixtures/machine.h"

namespace {

// Offsets from here: 4 and 5 mixer index and data, 6 reset, 0xA DSP data, 0xC commands, 0xE read
// status and interrupt acknowledge.
const uint16_t BASE = 0x220;

void dsp(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) port_out(BASE + 0xC, b);
}

void reset_dsp() {
    port_out(BASE + 6, 1);
    port_out(BASE + 6, 0);
}

// Channel 1 for `count` bytes at 0x20000, single cycle, device to memory.
void program_dma(uint16_t count) {
    // The channel stays masked while its address and count change. Writing 0x0C resets the byte
    // flip-flop, so each pair to 0x02 and 0x03 goes in low byte first. The controller takes the
    // count less one: 4 is sent as 3, 0, and 0 would wrap to 65536 bytes.
    port_out(0x0A, 0x05);
    port_out(0x0C, 0);
    port_out(0x0B, 0x45);
    port_out(0x83, 0x02);
    port_out(0x02, 0);
    port_out(0x02, 0);
    port_out(0x03, (uint8_t)(count - 1));
    port_out(0x03, (uint8_t)((count - 1) >> 8));
    port_out(0x0A, 0x01);
}

std::vector<uint8_t> memory(uint32_t count) {
    std::vector<uint8_t> m(count);
    lowmem_read(0x20000, m.data(), count);
    return m;
}

std::vector<uint8_t> ramp(int from, int count) {
    std::vector<uint8_t> v;
    for (int i = 0; i < count; i++) v.push_back((uint8_t)(from + i));
    return v;
}

// The interrupt controller's request bit of IRQ 7.
bool irq7_requested() { return port_in(0x20) & 0x80; }

struct SbCard : ::testing::Test {
    void SetUp() override {
        machine_fresh();
        irq_off();  // block ends are watched at the controller, not handled
        uint8_t zero[64] = {};
        lowmem_write(0x20000, zero, sizeof zero);
    }
    void TearDown() override {
        // Stops a transfer the test left running before the controller is cleared; interrupts come
        // back last, so no leftover request is delivered.
        reset_dsp();
        pic_reset();
        irq_on();
    }
};

TEST_F(SbCard, ResetAnswersAAOnlyAfterTheLineGoesLowAgain) {
    EXPECT_EQ(port_in(BASE + 0xE) & 0x80, 0);  // nothing to read at power-on
    port_out(BASE + 6, 1);
    EXPECT_EQ(port_in(BASE + 0xE) & 0x80, 0);
    port_out(BASE + 6, 0);
    EXPECT_EQ(port_in(BASE + 0xE) & 0x80, 0x80);
    EXPECT_EQ(port_in(BASE + 0xA), 0xAA);
    EXPECT_EQ(port_in(BASE + 0xE) & 0x80, 0);
    EXPECT_EQ(port_in(BASE + 0xC) & 0x80, 0);  // ready for commands
    EXPECT_EQ(port_in(0x216), 0xFF);           // no card at another base
    EXPECT_EQ(port_in(0x22F), 0xFF);           // nor at an unused offset
}

TEST_F(SbCard, SingleCycleBlockRaisesItsIrqAtTheEndAndTheStatusReadAcknowledges) {
    port_out(0x21, 0x78);
    reset_dsp();
    program_dma(4);
    // The DSP also takes the length less one: 3, 0 asks for four samples.
    dsp({0x40, 131, 0x24, 3, 0});
    unsigned rate = 0;
    ASSERT_TRUE(capture_wanted(&rate, nullptr));
    EXPECT_EQ(rate, 8000u);  // 1000000 / (256 - 131)
    feed(ramp(1, 3));
    EXPECT_FALSE(irq7_requested());
    feed(ramp(4, 3));  // the fourth sample ends the block; two wait in the FIFO
    EXPECT_TRUE(irq7_requested());
    EXPECT_EQ(memory(6), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0}));
    port_in(BASE + 0xE);
    EXPECT_FALSE(irq7_requested());
    // The next block takes the waiting samples first: none is lost between blocks.
    program_dma(3);
    dsp({0x24, 2, 0});
    feed(ramp(7, 1));
    EXPECT_EQ(memory(3), (std::vector<uint8_t>{5, 6, 7}));
    EXPECT_TRUE(irq7_requested());
}

TEST_F(SbCard, HighSpeedTransferIgnoresCommandsUntilItEndsOrTheDspIsReset) {
    reset_dsp();
    program_dma(8);
    // A block of four: after two samples it is still unfinished, so the reset below is what ends
    // it.
    dsp({0x40, 233, 0x48, 3, 0, 0x99});
    unsigned rate = 0;
    capture_wanted(&rate, nullptr);
    EXPECT_EQ(rate, 43478u);  // 256000000 / (65536 - 233 * 256)
    dsp({0xD0});              // ignored: the transfer goes on
    feed(ramp(1, 2));
    EXPECT_EQ(memory(2), (std::vector<uint8_t>{1, 2}));
    reset_dsp();
    EXPECT_FALSE(capture_wanted(nullptr, nullptr));
    feed(ramp(3, 2));
    EXPECT_EQ(memory(3), (std::vector<uint8_t>{1, 2, 0}));
    // After a complete high-speed block the DSP takes commands again.
    program_dma(2);
    dsp({0x48, 1, 0, 0x99});
    feed(ramp(5, 2));
    dsp({0xD0});
    EXPECT_FALSE(capture_wanted(nullptr, nullptr));
}

TEST_F(SbCard, HaltStopsSamplingAndUnknownCommandsSkipTheirParameters) {
    reset_dsp();
    program_dma(16);
    // Both 0x24 bytes are swallowed as parameters of 0x14 and start nothing; 0xE1 takes none, so
    // 0x40 sets the rate and the last 0x24 starts 16 samples.
    dsp({0x14, 0x24, 0x24, 0xE1, 0x40, 131, 0x24, 15, 0});  // 0x14 takes two bytes
    feed(ramp(1, 2));
    EXPECT_EQ(memory(2), (std::vector<uint8_t>{1, 2}));
    dsp({0xD0});
    feed(ramp(3, 2));
    EXPECT_EQ(memory(3), (std::vector<uint8_t>{1, 2, 0}));
}

TEST_F(SbCard, MixerRegistersReadBackAndRegisterZeroResetsThem) {
    port_out(BASE + 4, 0x2E);
    port_out(BASE + 5, 0x93);
    port_out(BASE + 4, 0x77);
    port_out(BASE + 5, 0x5A);
    port_out(BASE + 4, 0x2E);
    EXPECT_EQ(port_in(BASE + 5), 0x93);
    port_out(BASE + 4, 0x77);
    EXPECT_EQ(port_in(BASE + 5), 0x5A);
    port_out(BASE + 4, 0x00);
    port_out(BASE + 5, 0x00);
    const uint8_t power_on[][2] = {{0x04, 0x99}, {0x22, 0x99}, {0x26, 0x99}, {0x2E, 0}, {0x28, 0}, {0x0A, 0}, {0x77, 0}};
    for (const auto& r : power_on) {
        port_out(BASE + 4, r[0]);
        EXPECT_EQ(port_in(BASE + 5), r[1]) << "register " << (int)r[0];
    }
}

TEST(SbCardJumpers, CardAnswersAtItsBaseOrNotAtAll) {
    struct jumper_case {
        const char* what;
        const char* card;
        uint16_t answers;  // 0 = nowhere
    };
    const jumper_case cases[] = {
        {"base 240", "A240 I5 D3", 0x240},
        {"lower case, any order", "d0 i10 a210", 0x210},
        {"none", "none", 0},
        {"DMA channel of a 16-bit card", "A220 I5 D5", 0},
        {"base off the grid", "A228 I5 D1", 0},
    };
    testing::internal::CaptureStderr();
    for (const jumper_case& c : cases) {
        machine_fresh(c.card);
        for (uint16_t base = 0x210; base <= 0x260; base += 0x10) {
            port_out(base + 6, 1);
            port_out(base + 6, 0);
            // An absent card reads 0xFF here, and 0 equals no probed base, so those cases expect
            // silence at all six.
            EXPECT_EQ(port_in(base + 0xA) == 0xAA, base == c.answers) << c.what << " at " << std::hex << base;
        }
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("KESTRA_CARD=\"A220 I5 D5\""), std::string::npos) << err;
    machine_fresh();
}

}  // namespace
