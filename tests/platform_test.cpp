#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/bus.h"
#include "platform/cpu.h"
#include "platform/files.h"
#include "tests/support.h"

namespace {

TEST(Bus, UnmappedPortsReadFFAndTraceRecordsTraffic) {
    bus_trace_start();
    port_out(0x3E0, 0x12);
    EXPECT_EQ(port_in(0x3E1), 0xFF);
    std::vector<port_event> t = bus_trace_take();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].write);
    EXPECT_EQ(t[0].port, 0x3E0);
    EXPECT_EQ(t[0].value, 0x12);
    EXPECT_FALSE(t[1].write);
    EXPECT_EQ(t[1].value, 0xFF);
    EXPECT_TRUE(bus_trace_take().empty());
}

TEST(LowMem, AllocatesWithinTheLimitAndReportsTheLargestBlock) {
    setenv("KESTRA_LOWMEM_KB", "600", 1);
    uint32_t largest = 0;
    long seg = lowmem_alloc(0x3000, &largest);
    ASSERT_GE(seg, 0);
    // What is left after 192 KB of 600 KB: 408 KB in paragraphs.
    EXPECT_EQ(lowmem_alloc(0x7000, &largest), -1);
    EXPECT_EQ(largest, 408u * 64);
    uint8_t pattern[4] = {1, 2, 3, 4}, back[4] = {};
    lowmem_write((uint32_t)seg * 16 + 100, pattern, 4);
    lowmem_read((uint32_t)seg * 16 + 100, back, 4);
    EXPECT_EQ(0, memcmp(pattern, back, 4));
    lowmem_free(seg);
    setenv("KESTRA_LOWMEM_KB", "100", 1);
    EXPECT_EQ(lowmem_alloc(0x3000, &largest), -1);
    EXPECT_EQ(largest, 6400u);
    unsetenv("KESTRA_LOWMEM_KB");
}

std::atomic<int> handled{0};
std::atomic<bool> inside_port{false};
std::atomic<int> overlaps{0};
void count_handler() {
    if (inside_port.load()) overlaps++;
    handled++;
}

TEST(Interrupts, DeliveredOnlyWhenOnAndNeverInsideAPortAccess) {
    cpu_init();
    irq_handler old = irq_install(0x0F, count_handler);
    handled = 0;
    irq_off();
    cpu_raise(0x0F);
    EXPECT_EQ(handled.load(), 0);  // held while interrupts are off
    irq_on();
    EXPECT_EQ(handled.load(), 1);  // and delivered as soon as they are on

    // A device thread raising at random moments preempts the program thread, but never
    // between the start and end of a port access.
    handled = 0;
    std::atomic<bool> stop{false};
    std::thread device([&] {
        for (int i = 0; i < 2000; i++) {
            cpu_raise(0x0F);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        stop = true;
    });
    while (!stop) {
        cpu_port_enter();
        inside_port = true;
        for (volatile int k = 0; k < 200; k = k + 1) {
        }
        inside_port = false;
        cpu_port_leave();
    }
    device.join();
    irq_remove(0x0F, old);
    EXPECT_GT(handled.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(Files, DosNamesMatchWithoutRegardToCase) {
    enter_fresh_dir("");
    mkdir("Wav", 0777);
    std::ofstream("Wav/Ping1.wav") << "x";
    std::ofstream("Font.Dat") << "x";
    EXPECT_EQ(dos_path("font.dat"), "Font.Dat");
    EXPECT_EQ(dos_path("WAV\\PING1.WAV"), "Wav/Ping1.wav");
    EXPECT_EQ(dos_path("WAV\\NEW.WAV"), "Wav/NEW.WAV");  // a new file keeps the name as given
    EXPECT_EQ(dos_path("KESTRA.INI"), "kestra.ini");
    EXPECT_EQ(dos_mkdir("wav"), 0);  // exists already, in another case
    EXPECT_EQ(dos_mkdir("OTHER"), 1);
    FILE* f = dos_fopen("wav\\ping1.WAV", "r");
    ASSERT_NE(f, nullptr);
    fclose(f);
}

}  // namespace
