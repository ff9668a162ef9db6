#include <gtest/gtest.h>

#include <mutex>

#include "platform/bus.h"
#include "platform/buslock.h"
#include "tests/fixtures/machine.h"

namespace {

dma_result device_byte(int ch, uint8_t v) {
    std::lock_guard<std::mutex> g(bus_mutex());
    return dma_write(ch, v);
}

// Channel 1 for `count` bytes into 0x23000, as a driver programs it.
void program_channel1(uint16_t count, uint8_t mode = 0x45) {
    port_out(0x0A, 0x05);
    port_out(0x0C, 0);
    port_out(0x0B, mode);
    port_out(0x83, 0x02);
    port_out(0x02, 0x00);
    port_out(0x02, 0x30);
    port_out(0x03, (uint8_t)(count - 1));
    port_out(0x03, (uint8_t)((count - 1) >> 8));
    port_out(0x0A, 0x01);
}

uint16_t read_count() {
    port_out(0x0C, 0);
    uint8_t lo = port_in(0x03);
    return (uint16_t)(lo | port_in(0x03) << 8);
}

struct Dma : ::testing::Test {
    void SetUp() override {
        machine_fresh();
        dma_reset();
    }
};

TEST_F(Dma, FlipFlopOrdersTheBytesAndClearResetsIt) {
    port_out(0x0C, 0);
    port_out(0x02, 0x34);
    port_out(0x02, 0x12);
    port_out(0x0C, 0);
    EXPECT_EQ(port_in(0x02), 0x34);
    EXPECT_EQ(port_in(0x02), 0x12);
    port_in(0x02);  // low byte; the flip-flop now points at the high one
    port_out(0x0C, 0);
    EXPECT_EQ(port_in(0x02), 0x34);
    port_out(0x83, 0x07);
    EXPECT_EQ(port_in(0x83), 0x07);
}

TEST_F(Dma, CountReadsBackRemainingMinusOneAndMasksItselfAtTerminalCount) {
    program_channel1(4);
    EXPECT_EQ(read_count(), 3);
    EXPECT_EQ(device_byte(1, 10), DMA_DONE);
    EXPECT_EQ(read_count(), 2);
    EXPECT_EQ(device_byte(1, 11), DMA_DONE);
    EXPECT_EQ(device_byte(1, 12), DMA_DONE);
    EXPECT_EQ(device_byte(1, 13), DMA_TERMINAL);
    EXPECT_EQ(read_count(), 0xFFFF);  // the count ran past zero
    EXPECT_EQ(port_in(0x08) & 0x02, 0x02);  // terminal count of channel 1 ...
    EXPECT_EQ(port_in(0x08) & 0x02, 0);     // ... cleared by reading the status
    EXPECT_EQ(device_byte(1, 14), DMA_REFUSED);  // single cycle: masked now
    uint8_t mem[5];
    lowmem_read(0x23000, mem, 5);
    EXPECT_EQ(std::vector<uint8_t>(mem, mem + 5), (std::vector<uint8_t>{10, 11, 12, 13, 0}));
    port_out(0x0C, 0);  // the current address went up by four
    EXPECT_EQ(port_in(0x02), 0x04);
    EXPECT_EQ(port_in(0x02), 0x30);
}

TEST_F(Dma, RefusesWhenMaskedOrReadingAndReloadsInAutoInit) {
    program_channel1(2);
    port_out(0x0A, 0x05);
    EXPECT_EQ(device_byte(1, 1), DMA_REFUSED);
    program_channel1(2, 0x49);  // memory to device
    EXPECT_EQ(device_byte(1, 1), DMA_REFUSED);
    program_channel1(2, 0x55);  // auto-initialise
    EXPECT_EQ(device_byte(1, 1), DMA_DONE);
    EXPECT_EQ(device_byte(1, 2), DMA_TERMINAL);
    EXPECT_EQ(read_count(), 1);
    EXPECT_EQ(device_byte(1, 3), DMA_DONE);
    uint8_t first;
    lowmem_read(0x23000, &first, 1);
    EXPECT_EQ(first, 3);  // back at the start
}

}  // namespace
