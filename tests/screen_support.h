// Headless drawing for the screen tests: the library without a system driver, a
// 640 x 480 8-bit memory bitmap as the screen, a keyboard that only holds queued keys,
// and the program's state as start-up leaves it, with the template's settings.
#pragma once
#include <allegro.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "audio/buffers.h"
#include "audio/sample.h"
#include "core/config.h"
#include "core/loop.h"
#include "core/quit.h"
#include "core/status.h"
#include "core/tick.h"
#include "screen/grafika.h"
#include "screen/helper.h"
#include "screen/mouse.h"
#include "screen/wave.h"
#include "platform/keys.h"
#include "tests/headless_allegro.h"
#include "tests/support.h"
#include "transmit/tx.h"

namespace screen_support {

inline void once() {
    static bool done = false;
    if (done) return;
    done = true;
    start_headless_allegro();  // with sound and BLASTER, which playback needs
    set_color_depth(8);
    slika1 = create_bitmap(2, 74);
    slika2 = create_bitmap(2, 74);
    datafile = load_datafile(KESTRA_BINARY_DIR "/font.dat");  // the large font
    if (!datafile) std::abort();
}

// The sine table and the message text block, allocated as start-up does (the clean-up
// frees them, in the death tests' children); the text blank.
inline void start_up_blocks() {
    static unsigned char* const sinus_table = (unsigned char*)std::malloc(TX_SINUS_SIZE);
    static char* const text_block = (char*)std::malloc(640);
    tx_sinus = sinus_table;
    txtext = text_block;
    std::memset(text_block, ' ', 640);
}

}  // namespace screen_support

// A blank screen and the program's state after start-up: main buffer shown and silent,
// nothing running, the pointer hidden and parked over the clock, where no zone lies.
class ScreenTest : public testing::Test {
protected:
    void SetUp() override {
        screen_support::once();
        load_template_settings();
        ASSERT_TRUE(alociraj_buffere());
        ocisti_buffere();
        change_mainlenght();
        clear_to_color(screen, COL_BG);
        reset_run_state();
        start_periods();
        fixed_clock = 946684810;  // the clock stands still and counts as drawn: the tick
        set_startperiod();        // finds no period boundary and redraws nothing
        std::strcpy(time2, time1);
        std::strcpy(date2, date1);
        clear_to_color(slika1, COL_BG);
        clear_to_color(slika2, COL_BG);
        clear_keybuf();
        screen_support::start_up_blocks();
        Maktivan = 0;
        point(320, 250);
        mouse_b = 0;
    }
    void TearDown() override { free_buffere(); }

public:
    static void point(int x, int y) {
        mouse_x = x;
        mouse_y = y;
    }
    // A left click as a hand makes it: pressed in one pass of the main loop, released in the next.
    static void click(int x, int y) {
        point(x, y);
        mouse_b = 1;
        loop_pass();
        mouse_b = 0;
        loop_pass();
    }
    // A press on a control that waits for the release (a drag, the menu): while the
    // handler polls the button, a hand moves the pointer to (x2, y2) and lets go.
    static void drag(int button, int x1, int y1, int x2, int y2) {
        point(x1, y1);
        mouse_b = button;
        std::thread hand([=] {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            point(x2, y2);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            mouse_b = 0;
        });
        loop_pass();
        hand.join();
        loop_pass();
    }
    static void press(int code) {
        key_queue(code);
        loop_pass();
    }
    static int px(int x, int y) { return getpixel(screen, x, y); }
    // Pixels of colour c in the rectangle, edges included.
    static int count(int x1, int y1, int x2, int y2, int c) {
        int n = 0;
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) n += getpixel(screen, x, y) == c;
        return n;
    }
    // True when the 8 x 8 cells from (x, y) show exactly the text's glyphs in colour c:
    // every ink pixel in c, and no pixel of c where the glyphs have none.
    static bool text_at(int x, int y, const std::string& text, int c) {
        int w = 8 * (int)text.size();
        BITMAP* want = create_bitmap(w, 8);
        clear_to_color(want, c == 0 ? 1 : 0);
        textout_ex(want, font, text.c_str(), 0, 0, c, -1);
        bool same = true;
        for (int j = 0; j < 8 && same; j++)
            for (int i = 0; i < w && same; i++)
                same = (getpixel(want, i, j) == c) == (getpixel(screen, x + i, y + j) == c);
        destroy_bitmap(want);
        return same;
    }
    // A copy of the screen's first rows, to tell whether something drew.
    static std::string snapshot(int rows = 480) {
        std::string s(640 * rows, 0);
        for (int y = 0; y < rows; y++) std::memcpy(&s[y * 640], screen->line[y], 640);
        return s;
    }
};
