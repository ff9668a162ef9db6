/*
 * Drives the main loop with queued keys, clicks and held mouse buttons, then checks the global
 * state and the screen pixels they leave behind. The tests work directly on shared globals:
 * work_status for what is running, buf for the buffers, range_start and range_end for the pick of
 * the shown buffer, block_start and block_end for the marked block. Some actions, such as a change
 * of buffer, are complete only after a further loop_pass, so the passes between a key and its
 * checks matter. The last tests turn to ws_post and ws_apply, through which an interrupt hands
 * status changes to the program thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "audio/buffers.h"
#include "audio/sample.h"
#include "audio/sb.h"
#include "core/config.h"
#include "core/input.h"
#include "core/keycodes.h"
#include "core/loop.h"
#include "core/quit.h"
#include "core/status.h"
#include "platform/cpu.h"
#include "platform/keys.h"
#include "screen/grafika.h"
#include "screen/wave.h"
#include "tests/screen_support.h"
#include "transmit/tx.h"

namespace {

// Codes of keys the program does not act on.
const int SHIFT_R_CODE = 0x1352, PAD_ENTER_CODE = 0xE00D, MINUS_CODE = 0x0C2D, ALT_1_CODE = 0x7800, ALT_6_CODE = 0x7D00;

class Loop : public ScreenTest {
public:
    static void passes(int n) {
        for (int i = 0; i < n; i++) loop_pass();
    }
    // A marked block one short buffer long in the main buffer.
    static void mark_block(uint32_t start) {
        // Written straight to the globals, with the end taken modulo main_lenght, so a block may
        // run past the end of the buffer: from main_lenght - 100 it ends at S() - 100. Call it
        // while the main buffer is shown, since main_lenght follows the shown buffer.
        block_start = start;
        block_end = (start + buf[0].duzina) % main_lenght;
    }
    static uint32_t S() { return buf[0].duzina; }
};

TEST_F(Loop, AClickOnRow23OfASmallButtonSelectsItsBufferInstead) {
    // A pick planted here tells the two buttons apart: selecting the buffer loads 500 into
    // range_start, while the icon button would zero it, as the second half shows.
    buf[2].block1 = 500;
    click(383, 23);
    EXPECT_EQ(rx_active, 2);
    EXPECT_EQ(range_start, 500u);  // its pick kept: the icon button did not fire
    EXPECT_EQ(px(386, 14), COL_YELLOW);  // Buf#3 drawn selected
    EXPECT_EQ(px(5, 18), COL_LIGHTGREY);  // the main buffer raised

    press(KC_F9);
    loop_pass();
    ASSERT_EQ(rx_active, MAIN_BUF);
    drag(1, 383, 24, 383, 24);  // one row lower: the icon button of Buf#3, and its menu
    EXPECT_EQ(rx_active, MAIN_BUF);
    EXPECT_EQ(buf[2].block1, 0u);
}

TEST_F(Loop, FunctionKeysTakeEffectOnePassLaterWhereverThePointerIs) {
    point(400, 100);  // over the waveform
    press(KC_F3);
    // The key has been read but the buffer is still the old one; the switch comes with the next
    // pass.
    EXPECT_EQ(rx_active, MAIN_BUF);
    loop_pass();
    EXPECT_EQ(rx_active, 2);
    // main_buffer and main_lenght describe whichever buffer is shown, not the main one in
    // particular, so code that runs after a switch works on the short buffer.
    EXPECT_EQ(main_buffer, buf[2].handler);
    EXPECT_EQ(main_lenght, buf[2].duzina);
    EXPECT_EQ(old_rx_active, MAIN_BUF);
    press(KC_F9);
    loop_pass();
    EXPECT_EQ(rx_active, MAIN_BUF);
    EXPECT_EQ(main_lenght, buf[MAIN_BUF].duzina);
    EXPECT_EQ(px(5, 18), COL_YELLOW);
    EXPECT_EQ(px(343, 18), COL_LIGHTGREY);
}

TEST_F(Loop, EachBufferKeepsItsOwnPickAndASwitchStopsPlayback) {
    // Distinct values in the two places show both halves of the switch: 1234 has to be stored in
    // the main buffer's block1 and 77 loaded from buffer 1, then the reverse on F9.
    range_start = range_end = 1234;
    buf[1].block1 = buf[1].block2 = 77;
    work_status |= WS_PLAYING | WS_PICKPLAY | WS_TRANSMITTING;
    hline(screen, 151, 38, 639, COL_BLUE);
    press(KC_F2);
    loop_pass();
    EXPECT_EQ(range_start, 77u);
    EXPECT_EQ(buf[MAIN_BUF].block1, 1234u);
    EXPECT_EQ(work_status, WS_NO_FFT | WS_NO_DECODE | WS_TRANSMITTING);
    EXPECT_EQ(count(151, 38, 639, 38, COL_BLUE), 0);  // the selection bar is erased
    press(KC_F9);
    loop_pass();
    EXPECT_EQ(range_start, 1234u);
}

// Codes that look like table keys but are not theirs do nothing, in either kind of
// buffer; the table's own codes next to them act.
TEST_F(Loop, OnlyTheExactCodesMatch) {
    const int inert[] = {SHIFT_R_CODE, MINUS_CODE, PAD_ENTER_CODE, ALT_1_CODE, ALT_6_CODE, 0x1300};
    // With a block marked, a code wrongly taken for Enter would copy it and set buf[0].zauzet; one
    // taken for the minus key would move PERIOD off 2.
    mark_block(1000);
    for (int shown : {MAIN_BUF, 1}) {
        set_active_buffer(shown);
        for (int code : inert) {
            SCOPED_TRACE(code);
            std::string before = snapshot();
            press(code);
            passes(2);
            EXPECT_EQ(rx_active, shown);
            EXPECT_EQ(PERIOD, 2);
            EXPECT_EQ(buf[0].zauzet, 0u);
            // The unknown keys must also be consumed, not left waiting in the queue.
            EXPECT_EQ(keypressed(), 0);
            EXPECT_EQ(before, snapshot());
        }
    }
    press(KC_R);  // on a short buffer: F9 and "r" queued, the main buffer shown
    passes(2);
    EXPECT_EQ(rx_active, MAIN_BUF);
    press(KC_ENTER);
    EXPECT_EQ(buf[0].zauzet, 1u);
    press(KC_PAD_MINUS);
    EXPECT_EQ(PERIOD, 0);
}

TEST_F(Loop, SpaceMarksTheSignalJustHeardOnlyWhileRecording) {
    // sb_curlength counts what is still to be recorded, so 5000 samples are in the buffer.
    sb_curlength = main_lenght - 5000;
    press(KC_SPACE);
    EXPECT_EQ(range_start, 0u);
    EXPECT_EQ(block_start, block_end);

    // 5000 samples recorded, SpaceDelay 1000 ms at 11025 Hz: back past the start.
    work_status |= WS_RECORDING;
    press(KC_SPACE);
    // 1000 ms is 11025 samples, and 5000 - 11025 = -6025, which wraps to main_lenght - 6025. The
    // block starting there runs over the end of the buffer and stops at S() - 6025.
    uint32_t m = main_lenght - 6025;
    EXPECT_EQ(range_start, m);
    EXPECT_EQ(range_end, m);
    EXPECT_EQ(buf[MAIN_BUF].block1, m);
    EXPECT_EQ(buf[MAIN_BUF].block2, m);
    EXPECT_EQ(block_start, m);
    EXPECT_EQ(block_end, S() - 6025);
    // Rows 41 to 114 are 74 rows, as are 116 to 189, so equality means an unbroken marker in both
    // halves.
    EXPECT_EQ(count(marker_column(m), 41, marker_column(m), 114, COL_BLUE), 74);
    EXPECT_EQ(count(marker_column(m), 116, marker_column(m), 189, COL_GREEN), 74);
}

TEST_F(Loop, EnterCopiesTheBlockIntoTheFirstFreeShortBuffer) {
    // The pattern repeats every 251 samples, so a copy taken from a slightly wrong offset does not
    // match.
    for (uint32_t i = 0; i < main_lenght; i++) main_buffer[i] = (unsigned char)(i * 7 % 251);
    press(KC_ENTER);  // no block: nothing
    for (int k = 0; k < 8; k++) EXPECT_EQ(buf[k].zauzet, 0u);

    mark_block(main_lenght - 100);  // wraps: one piece from block_start
    buf[0].zauzet = buf[1].zauzet = 1;
    press(KC_ENTER);
    EXPECT_EQ(buf[2].zauzet, 1u);
    EXPECT_EQ(buf[3].zauzet, 0u);
    EXPECT_TRUE(text_at(4, 472, "Selection copied to buffer #3", COL_WHITE));
    const unsigned char* b = buf[2].handler;
    // The first 100 samples come from the tail of the main buffer, and from there on the copy
    // continues at its sample 0.
    for (uint32_t i = 0; i < 100; i++) ASSERT_EQ(b[i], main_buffer[main_lenght - 100 + i]) << i;
    for (uint32_t i = 100; i < S(); i++) ASSERT_EQ(b[i], main_buffer[i - 100]) << i;
    EXPECT_GT(count(340, 24, 378, 31, COL_WAVE), 0);  // its icon shows it occupied

    mark_block(5000);
    // With all eight occupied the copy still goes ahead and overwrites the last one, index 7,
    // shown as #8.
    for (int k = 0; k < 8; k++) buf[k].zauzet = 1;
    press(KC_ENTER);
    EXPECT_TRUE(text_at(4, 472, "No empty buffer, selection copied to buffer #8 !!", COL_WHITE));
    for (uint32_t i = 0; i < S(); i++) ASSERT_EQ(buf[7].handler[i], main_buffer[5000 + i]) << i;
}

TEST_F(Loop, DeleteClearsTheShownBufferOnly) {
    std::memset(main_buffer, 7, main_lenght);
    std::memset(buf[1].handler, 9, buf[1].duzina);
    buf[MAIN_BUF].zauzet = buf[1].zauzet = 1;
    mark_block(1000);
    press(KC_F2);
    loop_pass();
    press(KC_DELETE);
    for (uint32_t i = 0; i < buf[1].duzina; i++) ASSERT_EQ(buf[1].handler[i], SILENCE) << i;
    EXPECT_EQ(buf[1].zauzet, 0u);
    EXPECT_EQ(buf[MAIN_BUF].handler[0], 7);
    // The block belongs to the main buffer, so clearing a short buffer leaves it marked; clearing
    // the main buffer below removes it.
    EXPECT_EQ(block_start, 1000u);

    press(KC_F9);
    loop_pass();
    work_status |= WS_RECORDING;  // a recording goes on
    sb_dma_active = 1;            // with the driver at work, or the tick ends it
    press(KC_DELETE);
    sb_dma_active = 0;
    for (uint32_t i = 0; i < main_lenght; i++) ASSERT_EQ(main_buffer[i], SILENCE) << i;
    EXPECT_EQ(block_start, 0u);
    EXPECT_EQ(block_end, 0u);
    EXPECT_EQ(selected_copy, 0);
    EXPECT_EQ(buf[MAIN_BUF].zauzet, 0u);
    EXPECT_TRUE(work_status & WS_RECORDING);
}

TEST_F(Loop, PeriodSwitchCyclesStopsEverythingAndFitsTheMainBuffer) {
    struct {
        // PERIOD starts at 2 and wraps, so the three presses give 0, 1, 2; the lengths expected
        // are those of the main buffer after each press.
        long period;
        uint32_t length;
    } steps[] = {{0, 716800}, {1, 716800}, {2, 1709056}};
    for (auto& s : steps) {
        // Set again for every step, because the previous switch has cleared them.
        work_status |= WS_RECORDING | WS_PLAYING | WS_PICKPLAY | WS_TRANSMITTING;
        press(KC_PAD_MINUS);
        EXPECT_EQ(PERIOD, s.period);
        EXPECT_EQ(main_lenght, s.length);
        EXPECT_EQ(work_status, WS_NO_FFT | WS_NO_DECODE);
        EXPECT_TRUE(text_at(250, 202, s.length == 716800 ? "0716800" : "1709056", COL_WHITE));
    }
    click(60, 457);  // the switch itself
    EXPECT_EQ(PERIOD, 0);
}

TEST_F(Loop, AutoRecordSwitchToggles) {
    ASSERT_EQ(AUTORECORD, 1);
    click(140, 457);
    EXPECT_EQ(AUTORECORD, 0);
    click(140, 457);
    EXPECT_EQ(AUTORECORD, 1);
}

TEST_F(Loop, AltXLeavesAtOnce) {
    // Queued before the call, because glavna_petlja returns only when the loop is left.
    key_queue(KC_ALT_X);
    glavna_petlja();
    EXPECT_EQ(izlaz, 1);
    EXPECT_EQ(kkk, 0);
}

TEST_F(Loop, RecOnAShortBufferSwitchesToTheMainBufferFirst) {
    press(KC_F2);
    loop_pass();
    ASSERT_EQ(rx_active, 1);
    click(20, 45);
    loop_pass();
    EXPECT_EQ(rx_active, MAIN_BUF);
}

TEST_F(Loop, StopKeepsATransmissionEscStopsItToo) {
    work_status |= WS_RECORDING | WS_PLAYING | WS_PICKPLAY | WS_TRANSMITTING;
    click(70, 45);
    EXPECT_EQ(work_status, WS_NO_FFT | WS_NO_DECODE | WS_TRANSMITTING);
    press(KC_ESC);
    EXPECT_EQ(work_status, WS_NO_FFT | WS_NO_DECODE);
}

TEST_F(Loop, FftAndDcodeClicksDoNothing) {
    ispis_wave_table(work_status);
    for (int x : {20, 70}) {
        std::string before = snapshot(470);  // the help line follows the pointer
        click(x, 65);
        EXPECT_EQ(before, snapshot(470)) << x;
        EXPECT_EQ(work_status, WS_NO_FFT | WS_NO_DECODE);
    }
}

TEST_F(Loop, PickNeedsAPickPointerOtherThanZero) {
    // The red strip is a probe: while it stays whole, 488 columns by 9 rows, the pick has drawn
    // nothing. With block1 at 0 neither the click nor the key may touch it.
    rectfill(screen, 151, 191, 638, 199, COL_RED);
    click(120, 65);
    press(KC_I);
    EXPECT_EQ(count(151, 191, 638, 199, COL_RED), 488 * 9);
    buf[MAIN_BUF].block1 = 900;
    press(KC_I);
    EXPECT_EQ(count(151, 191, 638, 199, COL_RED), 0);
    rectfill(screen, 151, 191, 638, 199, COL_RED);
    click(120, 65);
    EXPECT_EQ(count(151, 191, 638, 199, COL_RED), 0);
}

TEST_F(Loop, MiddleButtonToggleRepeatsRightButtonTogglesOnce) {
    // Held down across passes, the middle button toggles in every one: both effects start on, and
    // onspeed goes 0, 1, 0.
    mouse_b = 4;
    loop_pass();
    EXPECT_EQ(onspeed, 0);
    EXPECT_EQ(ontone, 0);
    loop_pass();
    EXPECT_EQ(onspeed, 1);
    loop_pass();
    EXPECT_EQ(onspeed, 0);
    mouse_b = 0;
    loop_pass();
    point(70, 100);  // the control column
    mouse_b = 2;
    passes(3);
    EXPECT_EQ(onspeed, 1);
    EXPECT_EQ(ontone, 1);
    mouse_b = 0;
    loop_pass();
}

TEST_F(Loop, SpeedAndToneSwitchesToggleTheirEffect) {
    click(130, 100);
    EXPECT_EQ(onspeed, 0);
    EXPECT_EQ(ontone, 1);
    click(130, 140);
    EXPECT_EQ(ontone, 0);
    press(KC_BACKSPACE);  // both
    EXPECT_EQ(onspeed, 1);
    EXPECT_EQ(ontone, 1);
    press(KC_BACKSLASH);
    EXPECT_EQ(onspeed, 0);
    press(KC_BAR);
    EXPECT_EQ(ontone, 0);
}

TEST_F(Loop, PttSwitchToggles) {
    ASSERT_EQ(PTTActive, 0);
    click(610, 249);
    EXPECT_EQ(PTTActive, 1);
    click(610, 249);
    EXPECT_EQ(PTTActive, 0);
}

TEST_F(Loop, IconButtonDropsThePickOfItsBuffer) {
    // The main buffer is shown, so its pick lives in range_start and range_end, while buffer 3
    // keeps its own in block1 and block2.
    range_start = range_end = 4321;
    buf[3].block1 = buf[3].block2 = 700;
    drag(1, 433, 27, 433, 27);  // its menu closed without a choice
    EXPECT_EQ(buf[3].block1, 0u);
    EXPECT_EQ(buf[3].block2, 0u);
    EXPECT_EQ(range_start, 4321u);  // another buffer's
    click(233, 27);
    EXPECT_EQ(range_start, 0u);
    EXPECT_EQ(range_end, 0u);
}

TEST_F(Loop, PostsComposeInOrder) {
    // The first argument is the bits to set, the second the bits to clear. From 0xC1 the first
    // post drops the recording bit and adds WS_ENDED, the second takes WS_ENDED away again and
    // adds 0x400, leaving 0x4C0. In the other order WS_ENDED would survive.
    ws_post(WS_ENDED, WS_RECORDING);
    ws_post(0x400, WS_ENDED);
    EXPECT_EQ(ws_apply(0xC1), 0xC0 | 0x400);
    EXPECT_EQ(ws_apply(0xC1), 0xC1);  // taken once
    // Clear, then set: the bit ends up set. Applied the other way round the result would be 0.
    ws_post(0, 0x400);
    ws_post(0x400, 0);
    EXPECT_EQ(ws_apply(0), 0x400);
}

const int TEST_VECTOR = 0x71;

// Runs as the interrupt handler, so it posts its change and leaves work_status to the program
// thread.
void end_of_recording() { ws_post(WS_ENDED, WS_RECORDING); }

TEST_F(Loop, AnEndOfRecordingPostedByTheInterruptIsDrawnInTheNextPass) {
    cpu_init();
    irq_handler old = irq_install(TEST_VECTOR, end_of_recording);
    work_status |= WS_RECORDING;
    ispis_wave_table(work_status);
    ASSERT_EQ(px(7, 48), COL_YELLOW);
    cpu_raise(TEST_VECTOR);
    loop_pass();
    EXPECT_EQ(work_status, WS_NO_FFT | WS_NO_DECODE);
    EXPECT_EQ(px(7, 48), COL_LIGHTGREY);  // REC released
    // The previous handler goes back, since the vector outlives this test.
    irq_remove(TEST_VECTOR, old);
}

std::atomic<int> interrupts{0};
void count_and_post() {
    interrupts++;
    ws_post(0x400, 0);
}

// A device thread raises interrupts at random moments, each posting a change, while the
// program thread keeps reading, combining and storing work_status with a change of its
// own each time. Neither side's changes may be lost.
TEST_F(Loop, NoChangeIsLostToTheReadModifyWrite) {
    cpu_init();
    irq_handler old = irq_install(TEST_VECTOR, count_and_post);
    const int N = 3000;
    interrupts = 0;
    std::atomic<int> seen{0};
    std::atomic<bool> lost{false}, done{false};
    std::thread device([&] {
        std::mt19937 rng(7);
        for (int k = 0; k < N && !lost; k++) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            // Waits until the earlier posts have been seen. 0x400 is a single bit, so two posts
            // before one ws_apply would merge and be counted once; raise k = 5 therefore waits for
            // seen to reach 5. Two seconds without progress counts as a lost change.
            while (seen.load() < k && !lost)
                if (std::chrono::steady_clock::now() > deadline) lost = true;
            if (lost) break;
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40));
            cpu_raise(TEST_VECTOR);
        }
        done = true;
    });
    long own_changes = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((!done || seen.load() < interrupts.load()) && !lost && std::chrono::steady_clock::now() < deadline) {
        int status = ws_apply(work_status);
        // Widens the gap between reading and storing, so that interrupts land inside it; volatile
        // keeps the empty loop from being optimised away.
        for (volatile int spin = 0; spin < 200; spin++) {
        }
        // The second ws_apply brings in what was posted since the first, before the store.
        work_status = ws_apply(status ^ 0x800);  // a handler's result stored
        own_changes++;
        if (work_status & 0x400) {
            work_status = ws_apply(work_status & ~0x400);
            seen++;
        }
    }
    device.join();
    irq_remove(TEST_VECTOR, old);
    EXPECT_FALSE(lost.load());
    EXPECT_EQ(interrupts.load(), N);
    EXPECT_EQ(seen.load(), N);
    // Bit 0x800 flips once per turn, so it must be set after an odd number of turns and clear
    // after an even one; a single lost flip would show as the wrong parity.
    EXPECT_EQ((work_status & 0x800) != 0, own_changes % 2 == 1);
}

}  // namespace
