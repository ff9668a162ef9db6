#include <gtest/gtest.h>

#include <mutex>

#include "platform/bus.h"
#include "platform/buslock.h"
#include "tests/fixtures/machine.h"

namespace {

// A card's line going up, as the card itself does it: inside a bus access.
void raise_line(int irq) {
    cpu_port_enter();
    {
        std::lock_guard<std::mutex> g(bus_mutex());
        pic_raise(irq);
    }
    cpu_port_leave();
}

uint8_t in_service(uint16_t command_port) {
    port_out(command_port, 0x0B);  // OCW3: read ISR
    uint8_t v = port_in(command_port);
    port_out(command_port, 0x0A);  // back to IRR
    return v;
}

struct Pic : ::testing::Test {
    void SetUp() override {
        machine_fresh();
        irq_off();  // the processor does not acknowledge; the test does
    }
    void TearDown() override {
        pic_reset();
        irq_on();
    }
};

TEST_F(Pic, MaskedLineWaitsInIrrUntilUnmasked) {
    EXPECT_EQ(port_in(0x21), 0xF8);  // as the BIOS leaves it
    raise_line(5);
    EXPECT_EQ(port_in(0x20) & 0x20, 0x20);  // requested
    EXPECT_EQ(pic_acknowledge(), -1);       // but masked
    port_out(0x21, 0xF8 & ~0x20);
    EXPECT_EQ(pic_acknowledge(), 0x0D);
    EXPECT_EQ(port_in(0x20) & 0x20, 0);
    EXPECT_EQ(in_service(0x20), 0x20);
}

TEST_F(Pic, InServiceLineBlocksItselfAndLowerOnesUntilEndOfInterrupt) {
    port_out(0x21, 0x00);
    raise_line(5);
    ASSERT_EQ(pic_acknowledge(), 0x0D);
    raise_line(5);
    raise_line(7);
    EXPECT_EQ(pic_acknowledge(), -1);  // 5 in service holds 5 and 7
    raise_line(3);
    EXPECT_EQ(pic_acknowledge(), 0x0B);  // a higher priority still comes through
    port_out(0x20, 0x20);                // non-specific EOI ends the highest: 3
    EXPECT_EQ(in_service(0x20), 0x20);
    EXPECT_EQ(pic_acknowledge(), -1);
    port_out(0x20, 0x65);  // specific EOI for 5
    EXPECT_EQ(pic_acknowledge(), 0x0D);
    port_out(0x20, 0x20);
    EXPECT_EQ(pic_acknowledge(), 0x0F);
    port_out(0x20, 0x20);
    EXPECT_EQ(in_service(0x20), 0);
}

TEST_F(Pic, SlaveLinesNeedTheCascadeAndBothEndsOfInterrupt) {
    port_out(0xA1, 0xFF & ~0x04);  // IRQ 10 open on the slave
    port_out(0x21, 0xFF);
    raise_line(10);
    EXPECT_EQ(pic_acknowledge(), -1);  // cascade line 2 masked on the master
    port_out(0x21, 0xFB);
    EXPECT_EQ(pic_acknowledge(), 0x72);
    EXPECT_EQ(in_service(0x20), 0x04);
    EXPECT_EQ(in_service(0xA0), 0x04);
    raise_line(10);
    port_out(0x20, 0x20);
    EXPECT_EQ(pic_acknowledge(), -1);  // the slave still has 10 in service
    port_out(0xA0, 0x20);
    EXPECT_EQ(pic_acknowledge(), 0x72);
}

TEST_F(Pic, LineDroppedBeforeAcknowledgeIsForgotten) {
    port_out(0x21, 0x00);
    raise_line(7);
    {
        std::lock_guard<std::mutex> g(bus_mutex());
        pic_lower(7);
    }
    EXPECT_EQ(pic_acknowledge(), -1);
}

int handled = 0;
void count_and_end() {
    handled++;
    port_out(0x20, 0x20);
}

TEST_F(Pic, ProcessorDeliversToTheVectorAndTheBiosEndsUnhandledOnes) {
    port_out(0x21, 0x00);
    irq_handler old = irq_install(0x0D, count_and_end);
    irq_on();
    handled = 0;
    raise_line(5);
    EXPECT_EQ(handled, 1);
    irq_remove(0x0D, old);
    raise_line(5);  // no handler: the default one sends the end-of-interrupt
    raise_line(5);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(in_service(0x20), 0);
    irq_off();
}

}  // namespace
