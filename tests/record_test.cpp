#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "audio/buffers.h"
#include "audio/record.h"
#include "audio/sb.h"
#include "core/config.h"
#include "core/loop.h"
#include "core/status.h"
#include "platform/bus.h"
#include "tests/fixtures/machine.h"
#include "tests/screen_support.h"
#include "tests/support.h"

namespace {

const uint8_t MARK = 0xEE;  // never in the fixture

uint8_t mixer_register(uint8_t reg) {
    port_out(0x224, reg);
    return port_in(0x225);
}

bool wait_until_idle(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (sb_dma_active && std::chrono::steady_clock::now() < end) cpu_idle(1000000);
    return !sb_dma_active;
}

std::string fixture_path(const char* name) {
    char cwd[512];
    return std::string(getcwd(cwd, sizeof cwd)) + "/" + name;
}

// The whole chain in real time: a WAV file through the capture thread, the card's FIFO
// and DMA, the interrupt as a signal to this thread, and the handler into the buffer.
struct Recording : ::testing::Test {
    std::vector<uint8_t> band, memory;
    void SetUp() override {
        machine_fresh(nullptr, "A220 I7 D1 T4", false);
        screen_support::once();  // a headless screen, shared with the screen's tests
        screen_support::start_up_blocks();  // record() redraws the message panel
        clear_to_color(screen, 0);
        enter_fresh_dir("");
        std::mt19937 rng(5);
        for (int i = 0; i < 1237; i++) band.push_back((uint8_t)(rng() % 230));
        setenv("KESTRA_CAPTURE", ("wav:" + write_wav(fixture_path("band.wav"), 8000, 1, 8, band)).c_str(), 1);
        DSP_SPEED = 8000;
        PLAYBUF = 256;
        PERIOD = 0;
        LOOPRECORDING = 0;
        LINEIN_VOLUME = 9;
        LINEIN_CHANNEL = 1;
        memory.assign(4096, MARK);
        main_buffer = memory.data();
        main_lenght = 4096;
        work_status = 0xC0;
        clear_keybuf();
    }
    void TearDown() override {
        stop_recording();
        capture_by_hand(true);
        unsetenv("KESTRA_CAPTURE");
        clear_keybuf();
    }
    uint32_t stored() const { return (uint32_t)(sb_curdata - memory.data()); }
    // Samples 0 .. count - 1 of the recording are the fixture's, the rest untouched.
    void expect_recorded(uint32_t count) {
        for (uint32_t i = 0; i < count; i++) ASSERT_EQ(memory[i], band[i % band.size()]) << "sample " << i;
        for (uint32_t i = count; i < memory.size(); i++) ASSERT_EQ(memory[i], MARK) << "sample " << i;
    }
};

TEST_F(Recording, FillsTheMainBufferFromSampleZeroSampleForSampleButItsLastBlock) {
    work_status = record(work_status | WS_RECORDING);
    EXPECT_EQ(work_status & WS_RECORDING, WS_RECORDING);
    EXPECT_EQ(mixer_register(0x0E), 0x20);  // mono while recording
    EXPECT_EQ(mixer_register(0x2E), 0x90);  // line input audible
    ASSERT_TRUE(wait_until_idle(5));
    EXPECT_EQ(stored(), 4096u - 256u);
    expect_recorded(4096 - 256);
    finish_recording();
    EXPECT_EQ(mixer_register(0x2E), 0x00);  // playback setting
    EXPECT_EQ(mixer_register(0x0E), 0x20);  // output stays mono until the next stop
    EXPECT_FALSE(keypressed());             // no loop recording
}

TEST_F(Recording, LoopRecordingQueuesRAndTheNextRecordingOverwritesFromZero) {
    LOOPRECORDING = 1;
    work_status = record(work_status | WS_RECORDING);
    ASSERT_TRUE(wait_until_idle(5));
    EXPECT_FALSE(keypressed());  // the key waits for the program thread's own steps
    finish_recording();
    EXPECT_TRUE(keypressed());
    clear_keybuf();
    memory.assign(4096, MARK);
    work_status = record(work_status | WS_RECORDING);
    ASSERT_TRUE(wait_until_idle(5));
    expect_recorded(4096 - 256);
    PERIOD = 1;  // with periods the clock restarts recordings instead
    finish_recording();
    EXPECT_FALSE(keypressed());
}

TEST_F(Recording, StopKeepsWhatHasArrivedAndSetsStereo) {
    work_status = record(work_status | WS_RECORDING);
    std::this_thread::sleep_for(std::chrono::milliseconds(180));
    stop_recording();
    EXPECT_EQ(work_status & WS_RECORDING, 0);
    EXPECT_EQ(sb_dma_active.load(), 0);
    uint32_t n = stored();
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, 4096u - 256u);
    expect_recorded(n);
    EXPECT_EQ(mixer_register(0x0E), 0x22);
    EXPECT_EQ(mixer_register(0x2E), 0x00);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stored(), n);  // nothing more arrives
}

TEST_F(Recording, StopWhenNothingRecordsOnlySetsTheMixer) {
    bus_trace_start();
    stop_recording();
    std::vector<port_event> t = bus_trace_take();
    for (const port_event& e : t) EXPECT_TRUE(e.port == 0x224 || e.port == 0x225) << std::hex << e.port;
    EXPECT_EQ(mixer_register(0x0E), 0x22);
}

TEST_F(Recording, NoCardEndsTheProgramWithItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KESTRA_CARD", "none", 1);  // in the child only: later tests keep the card
            dup2(2, 1);
            sbcard_configure();
            record(0xC1);
        },
        ::testing::ExitedWithCode(1), "Cannot init card");
}

// 1000 starts and stops at random moments, some right at a block's end, some at the
// end of the buffer: every recording must hold the source's samples in order from 0,
// no block missing or stored twice, and nothing past what it stored.
TEST(RecordStress, ThousandStartsAndStopsLoseAndRepeatNothing) {
    machine_fresh(nullptr, "A220 I7 D1 T4", false);
    enter_fresh_dir("");
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 251 * 40; i++) ramp.push_back((uint8_t)(i % 251));
    setenv("KESTRA_CAPTURE", ("wav:" + write_wav(fixture_path("ramp.wav"), 40000, 1, 8, ramp)).c_str(), 1);
    PLAYBUF = 256;
    std::mt19937 rng(11);
    std::vector<uint8_t> memory;
    int failures = 0;
    std::string first;
    for (int cycle = 0; cycle < 1000; cycle++) {
        uint32_t length = 1 + rng() % (8 * 256 + 37);
        memory.assign(length + 64, 0xFF);
        ASSERT_EQ(sb_init(), 0x220u);
        SoundRec(40000, memory.data(), length);  // exactly 40000 Hz in high-speed mode
        int how = cycle % 4;
        if (how == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 15000));
        if (how == 1) {
            uint32_t before = sb_curlength;
            for (int i = 0; i < 200 && sb_curlength == before && sb_dma_active; i++) cpu_idle(1000000);
        }
        if (how == 2) {
            ASSERT_TRUE(wait_until_idle(5)) << cycle;
        }
        if (how != 2) sb_abort();
        finish_recording();
        uint32_t n = (uint32_t)(sb_curdata - memory.data());
        bool ok = n <= length && memory[n] == 0xFF && (how != 2 || n == length);
        for (uint32_t i = 0; ok && i < n; i++) ok = memory[i] == i % 251;
        if (!ok && !failures++) {
            first = "cycle " + std::to_string(cycle) + ": stored " + std::to_string(n) + " of " + std::to_string(length);
        }
    }
    EXPECT_EQ(failures, 0) << first;
    capture_by_hand(true);
    unsetenv("KESTRA_CAPTURE");
}

}  // namespace
